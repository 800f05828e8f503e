// Built into the program and the test programs of the ThreadSanitizer build only.
//
// Qt starts an outside program with glibc's clone(CLONE_VM | CLONE_VFORK): the child runs in this process's
// memory until it executes the program. The sanitizer of this toolchain intercepts clone and does in that child
// what it does in the child of a fork: it resets its own bookkeeping (threads, locks, what happened before
// what), here in the parent's memory. From then on the parent's reports are false (two accesses under one
// lock reported as a race), its own lock checks fail, and its next new thread ends it ("starting new threads
// after multi-threaded fork is not supported"). A child that shares the memory is passed straight to glibc
// instead, as the sanitizer treats vfork; every other clone still goes through the sanitizer.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) {
    va_list more;
    va_start(more, argument);
    pid_t* const parentTid = va_arg(more, pid_t*);
    void* const tls = va_arg(more, void*);
    pid_t* const childTid = va_arg(more, pid_t*);
    va_end(more);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone glibc = reinterpret_cast<Clone>(dlsym(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
    static const Clone sanitizer = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return ((flags & CLONE_VM) != 0 ? glibc : sanitizer)(function, stack, flags, argument, parentTid, tls, childTid);
}
