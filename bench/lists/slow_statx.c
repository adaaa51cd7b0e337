// A slow file system for trials: every statx() of the program it is preloaded
// into sleeps first (KIVO_SLOW_STATX_US microseconds, 5000 unless set), as
// an NFS server or a disk waking up would make it wait.
//   cc -shared -fPIC -O2 -o slow_statx.so bench/lists/slow_statx.c -ldl
//   LD_PRELOAD=./slow_statx.so kivo DIR
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* out) {
  static int (*real)(int, const char*, int, unsigned int, struct statx*);
  static long delay_us = -1;
  if (real == NULL) real = (int (*)(int, const char*, int, unsigned int, struct statx*))dlsym(RTLD_NEXT, "statx");
  if (delay_us < 0) {
    const char* text = getenv("KIVO_SLOW_STATX_US");
    delay_us = text != NULL ? atol(text) : 5000;
  }
  struct timespec pause = {delay_us / 1000000, (delay_us % 1000000) * 1000};
  while (nanosleep(&pause, &pause) != 0) {
  }
  return real(dirfd, path, flags, mask, out);
}
