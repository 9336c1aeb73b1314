/* Preloaded into the crash trial's writer: every step of a whole-file write
 * (the temporary file's creation, its flush, the rename, the folder's flush)
 * tells the trial it has begun on the descriptor in SAHM_TRIAL_FD, then takes a
 * millisecond or two before and after the real call, so that a kill sent on that
 * word lands inside the step. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int trial_fd(void) {
    static int fd = -2;
    if (fd == -2) {
        const char* text = getenv("SAHM_TRIAL_FD");
        fd = text ? atoi(text) : -1;
    }
    return fd;
}

static void pause_a_little(void) {
    struct timespec wait = {0, 500000 + (rand() % 1500000)};
    nanosleep(&wait, NULL);
}

static void begin(char step) {
    int fd = trial_fd();
    if (fd >= 0 && write(fd, &step, 1) < 0) _exit(99);
    pause_a_little();
}

int fchmod(int fd, mode_t mode) {
    static int (*real)(int, mode_t);
    if (!real) real = (int (*)(int, mode_t))dlsym(RTLD_NEXT, "fchmod");
    begin('c');
    int result = real(fd, mode);
    pause_a_little();
    return result;
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    struct stat info;
    begin(fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? 'd' : 'f');
    int result = real(fd);
    pause_a_little();
    return result;
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    begin('r');
    int result = real(from, to);
    pause_a_little();
    return result;
}
