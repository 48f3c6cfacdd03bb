// lacking_kernel: runs a program as on a kernel without Landlock or without seccomp filters:
//
//   volq_lacking_kernel landlock|seccomp PROGRAM [ARGUMENT...]
//
// A seccomp filter of its own makes the Landlock calls fail as on a kernel built without it
// (ENOSYS), or the seccomp calls fail so (ENOSYS, and EINVAL for prctl's way in); everything
// else is let through, for the program and every process it starts.
// Needs: libseccomp.
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

int main(int argc, char** argv) {
  if (argc < 3 || (strcmp(argv[1], "landlock") != 0 && strcmp(argv[1], "seccomp") != 0)) {
    fprintf(stderr, "usage: %s landlock|seccomp PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) return 1;
  int failed = 0;
  if (strcmp(argv[1], "landlock") == 0) {
    for (int call : {SCMP_SYS(landlock_create_ruleset), SCMP_SYS(landlock_add_rule), SCMP_SYS(landlock_restrict_self)})
      failed |= seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), call, 0);
  } else {
    failed |= seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(seccomp), 0);
    failed |= seccomp_rule_add(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP));
  }
  if (failed || seccomp_load(filter) != 0) {
    fprintf(stderr, "%s: the filter could not be loaded\n", argv[0]);
    return 1;
  }
  seccomp_release(filter);
  execv(argv[2], argv + 2);
  perror(argv[2]);
  return 127;
}
