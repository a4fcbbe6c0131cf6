#pragma once
// One real JVM per test process (a JVM cannot be started twice), created through the invocation
// API from libjvm opened at run time, with the compiled test host classes on its class path
// and JNI checking on. The JVM's own messages are kept so tests can look for JNI warnings.
#include <jni.h>

#include <string>
#include <vector>

namespace testjvm {

// The VM, or null with the reason in skipReason() (no libjvm, no compiled classes).
JavaVM* vm();
const std::string& skipReason();
// The main thread's environment.
JNIEnv* env();
// Everything the JVM printed through its vfprintf hook since the previous call.
std::string takeJvmOutput();

// The Java side's record of calls since the previous take, one "Class.method(args)" per entry.
std::vector<std::string> takeJavaCalls();
void setThrowOn(const std::string& method);
jclass creativeWrapper();

} // namespace testjvm

#define REQUIRE_JVM()                                                     \
    do {                                                                  \
        if (!testjvm::vm()) GTEST_SKIP() << testjvm::skipReason();        \
    } while (0)
