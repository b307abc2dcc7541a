/* The process's call mutex (a recursive pthread mutex, made anew in a child made by fork,
 * where the thread that held it does not exist) and the hook run at each outer call.
 * SPDX-License-Identifier: MIT */
#include "serial.h"

#include <pthread.h>

namespace brellog::serial {
namespace {

pthread_mutex_t &mutex() {
    static pthread_mutex_t instance = [] {
        pthread_mutex_t made;
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&made, &attributes);
        pthread_mutexattr_destroy(&attributes);
        return made;
    }();
    return instance;
}

void remakeInChild() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex(), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

thread_local int depth = 0;
void (*outerHook)() = nullptr;

const bool forksNoted = pthread_atfork(nullptr, nullptr, remakeInChild) == 0;

}  // namespace

void lock() { pthread_mutex_lock(&mutex()); }
void unlock() { pthread_mutex_unlock(&mutex()); }

void onOuterCall(void (*hook)()) { outerHook = hook; }

Call::Call() {
    (void)forksNoted;
    lock();
    if (depth++ == 0 && outerHook) outerHook();
}

Call::~Call() {
    --depth;
    unlock();
}

}  // namespace brellog::serial
