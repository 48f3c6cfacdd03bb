// hlsl_compiler_reply: requests and replies as little-endian 32-bit numbers, texts and lists as a count and their items.
#include "shader_translation/hlsl_compiler_reply.h"

namespace {

// Appends to *out without clearing it. Numbers are written low byte first, so 258 becomes 02 01 00
// 00. Texts are a count then the bytes, and lists are a count then each item.
struct ByteWriter {
  std::string* out;

  void put(int32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back((char)((uint32_t)value >> (8 * i)));
  }
  void put(const std::string& text) {
    put((int32_t)text.size());
    out->append(text);
  }
  template <typename Item, typename PutItem>
  void putList(const std::vector<Item>& items, PutItem putItem) {
    put((int32_t)items.size());
    for (const Item& item : items) putItem(item);
  }
};

// Every read checks what is left; after the first failure `ok` stays false and nothing more is read.
struct ByteReader {
  const unsigned char* at;
  size_t left;
  bool ok = true;

  void get(int32_t* value) {
    if (!ok || left < 4) {
      ok = false;
      return;
    }
    uint32_t v = 0;
    // Builds the value from byte 3 down to byte 0, the reverse of ByteWriter::put.
    for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
    *value = (int32_t)v;
    at += 4;
    left -= 4;
  }
  void get(std::string* text) {
    // The -1 start makes a failed length read fall into the rejection below. A length larger than
    // the bytes left is refused before any copy.
    int32_t length = -1;
    get(&length);
    if (!ok || length < 0 || (size_t)length > left) {
      ok = false;
      return;
    }
    text->assign((const char*)at, (size_t)length);
    at += length;
    left -= (size_t)length;
  }
  // Items are added one by one while bytes remain, so a count that lies allocates nothing.
  template <typename Item, typename GetItem>
  void getList(std::vector<Item>* items, GetItem getItem) {
    // A negative count fails. The list is cleared even then, so a failed read never leaves old
    // items.
    int32_t count = -1;
    get(&count);
    if (count < 0) ok = false;
    items->clear();
    for (int32_t i = 0; ok && i < count; ++i) {
      items->emplace_back();
      getItem(&items->back());
    }
  }
};

// Whether every number of a stage is one the translation can make, and the program can use
// without going out of its bounds: the compiler runs on a user's file, so a reply may be anything.
bool withinRange(const HlslCompiledStage& stage) {
  // Components must be 1 to 4 and sampler registers no lower than -1. Constants need pixel 0 or 1
  // and a kind inside the constant range.
  for (const auto* variables : {&stage.inputs, &stage.outputs})
    for (const HlslInterfaceVariable& v : *variables)
      if (v.components < 1 || v.components > 4) return false;
  for (const HlslSamplerDeclaration& s : stage.samplers)
    if (s.registerIndex < -1) return false;
  for (const HlslConstant& c : stage.constants) {
    if (c.pixel < 0 || c.pixel > 1 || c.kind < HLSL_CONSTANT_FLOAT || c.kind > HLSL_CONSTANT_SAMPLER) return false;
    // The sum is taken in long long so that a huge first plus floats cannot wrap past the check;
    // first = limit - 4 with floats = 8 is refused.
    if (c.first < 0 || c.floats < 0 || (long long)c.first + c.floats > kHlslConstantFloatsMax) return false;
  }
  for (const HlslSplitMatrix& m : stage.splitMatrices) {
    if (m.rows < 1 || m.rows > 4 || m.columns < 1 || m.columns > 4) return false;
    if (m.arraySize < 0 || m.arraySize > kHlslConstantFloatsMax) return false;
    // An arraySize of 0 counts as one matrix, so 4 x 4 with arraySize 0 needs 16 floats.
    if ((long long)m.rows * m.columns * (m.arraySize ? m.arraySize : 1) > kHlslConstantFloatsMax) return false;
  }
  return true;
}

}  // namespace

// The field order, vertex stage first and then pixel, must match readHlslCompilerReply exactly, or
// every following field is misread.
void writeHlslCompilerReply(const HlslCompilerReply& reply, std::string* bytes) {
  ByteWriter w{bytes};
  w.put(reply.result);
  w.put(reply.errors);
  for (const HlslCompiledStage* stage : {&reply.vertex, &reply.pixel}) {
    w.put(stage->glsl);
    for (const auto* variables : {&stage->inputs, &stage->outputs})
      w.putList(*variables, [&](const HlslInterfaceVariable& v) {
        w.put(v.semantic);
        w.put(v.global);
        w.put(v.components);
      });
    w.putList(stage->samplers, [&](const HlslSamplerDeclaration& s) {
      w.put(s.hlslName);
      w.put(s.glslName);
      w.put(s.registerIndex);
    });
    w.putList(stage->constants, [&](const HlslConstant& c) {
      w.put(c.name);
      w.put(c.pixel);
      w.put(c.uniform);
      w.put(c.kind);
      w.put(c.first);
      w.put(c.floats);
    });
    w.putList(stage->splitMatrices, [&](const HlslSplitMatrix& m) {
      w.put(m.name);
      w.put(m.rows);
      w.put(m.columns);
      w.put(m.arraySize);
    });
  }
}

int readHlslCompilerReply(const char* bytes, size_t size, HlslCompilerReply* reply) {
  *reply = HlslCompilerReply();
  ByteReader r{(const unsigned char*)bytes, size};
  r.get(&reply->result);
  r.get(&reply->errors);
  for (HlslCompiledStage* stage : {&reply->vertex, &reply->pixel}) {
    r.get(&stage->glsl);
    for (auto* variables : {&stage->inputs, &stage->outputs})
      r.getList(variables, [&](HlslInterfaceVariable* v) {
        r.get(&v->semantic);
        r.get(&v->global);
        r.get(&v->components);
      });
    r.getList(&stage->samplers, [&](HlslSamplerDeclaration* s) {
      r.get(&s->hlslName);
      r.get(&s->glslName);
      r.get(&s->registerIndex);
    });
    r.getList(&stage->constants, [&](HlslConstant* c) {
      r.get(&c->name);
      r.get(&c->pixel);
      r.get(&c->uniform);
      r.get(&c->kind);
      r.get(&c->first);
      r.get(&c->floats);
    });
    r.getList(&stage->splitMatrices, [&](HlslSplitMatrix* m) {
      r.get(&m->name);
      r.get(&m->rows);
      r.get(&m->columns);
      r.get(&m->arraySize);
    });
  }
  // Success needs every read to work, no bytes left over and both stages within range; otherwise
  // the reply is reset so that partial data never reaches the caller.
  if (r.ok && r.left == 0 && withinRange(reply->vertex) && withinRange(reply->pixel)) return 0;
  *reply = HlslCompilerReply();
  return -1;
}

// Writes each stage's fields in the order readHlslCompilerRequest reads them.
void writeHlslCompilerRequest(const HlslCompilerRequest& request, std::string* bytes) {
  ByteWriter w{bytes};
  for (const HlslCompilerStageRequest* stage : {&request.vertex, &request.pixel}) {
    w.put(stage->present);
    w.put(stage->text);
    w.put(stage->fileName);
    w.put(stage->entry);
    w.put(stage->profile);
  }
}

int readHlslCompilerRequest(const char* bytes, size_t size, HlslCompilerRequest* request) {
  *request = HlslCompilerRequest();
  ByteReader r{(const unsigned char*)bytes, size};
  for (HlslCompilerStageRequest* stage : {&request->vertex, &request->pixel}) {
    r.get(&stage->present);
    r.get(&stage->text);
    r.get(&stage->fileName);
    r.get(&stage->entry);
    r.get(&stage->profile);
  }
  // Trailing bytes also fail, and the request is then reset to its default.
  if (r.ok && r.left == 0) return 0;
  *request = HlslCompilerRequest();
  return -1;
}
