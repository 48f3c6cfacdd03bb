// Anchor of the fixture-writer library, so that it exists before any writer does.
namespace volq_tools {
int toolsLibraryVersion() { return 1; }
}
