#pragma once
// The Java VM the library runs in, the current thread's environment, and string conversion.
#include <jni.h>

#include <string>

namespace zelto::jni {

// Stores the VM (JNI_OnLoad does this), looks up the host classes on the calling thread - the
// thread loading the library, whose class loader sees the app's classes - registers the host
// callbacks and installs the JNI host back end.
void attachVM(JavaVM* vm);
JavaVM* javaVM();

// The calling thread's environment; a thread the VM does not know is attached (and detached
// again when the thread ends). Null without a VM.
JNIEnv* currentEnv();

// A Java string of UTF-8 text (ill-formed bytes become U+FFFD); a local reference, or null
// with an exception pending when the VM is out of memory.
jstring toJString(JNIEnv* env, const std::string& utf8);
// UTF-8 text of a Java string (unpaired surrogates become U+FFFD); "" for null.
std::string fromJString(JNIEnv* env, jstring s);

// Converters exposed for tests.
std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const std::u16string& utf16);

// Registers the three host callbacks on the given class. Returns how many were registered; a
// class that does not declare one of them as native just doesn't get that one.
int registerCallbacks(JNIEnv* env, jclass creativeWrapper);

// Takes a pending exception off the thread and logs it with `what`; false when none was pending.
bool clearException(JNIEnv* env, const char* what);

} // namespace zelto::jni
