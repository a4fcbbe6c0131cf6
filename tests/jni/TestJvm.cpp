/*
 * Starts one JVM on first demand and lets tests drive the Java test host through it. vm() runs
 * start() once; each failed step leaves g_vm null and a text in g_skip, and a later vm() call does
 * not try again. skipReason() and creativeWrapper() only read what start() stored, so vm() has to
 * come first. The helpers at the end call static Java methods through the class reference kept in
 * g_cw, while JVM messages collect in g_out under a mutex.
 */
#include "TestJvm.h"

#include <dlfcn.h>
#include <glob.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "host/jni/JniSupport.h"

namespace testjvm {
namespace {

std::string g_skip;
JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
jclass g_cw = nullptr;
// Never destroyed: the JVM's threads may still print while the process exits.
std::mutex& g_outMutex = *new std::mutex;
std::string& g_out = *new std::string;

// vsnprintf returns the length it wanted to write, so the count is clamped to what the buffer
// holds: a 3000-character message appends its first 2047 characters and still returns 3000. A
// negative result appends nothing.
jint JNICALL jvmPrintf(FILE*, const char* fmt, va_list ap) {
    char buf[2048];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    std::lock_guard<std::mutex> lock(g_outMutex);
    g_out.append(buf, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
    return n;
}

// Listed in order of preference: JAVA_HOME, the path set at build time, then whatever is installed
// under /usr/lib/jvm.
std::vector<std::string> jvmCandidates() {
    std::vector<std::string> out;
    if (const char* home = std::getenv("JAVA_HOME")) out.push_back(std::string(home) + "/lib/server/libjvm.so");
    out.push_back(ZELTO_JVM_LIBRARY);
    glob_t g;
    if (glob("/usr/lib/jvm/*/lib/server/libjvm.so", 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc; ++i) out.push_back(g.gl_pathv[i]);
        globfree(&g);
    }
    return out;
}

void start() {
    std::string classes = ZELTO_JAVA_CLASSES;
    if (classes.empty() || !std::filesystem::exists(classes + "/com/zeltostudio/wrapper/CreativeWrapper.class")) {
        g_skip = "no compiled Java test classes (javac missing)";
        return;
    }
    void* lib = nullptr;
    for (const auto& path : jvmCandidates())
        if (!path.empty() && (lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL))) break;
    if (!lib) {
        g_skip = "no libjvm found (set JAVA_HOME)";
        return;
    }
    using CreateFn = jint (*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateFn>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!create) {
        g_skip = "libjvm without JNI_CreateJavaVM";
        return;
    }
    // The options keep a pointer into this string, so it must live until the create call returns.
    std::string cp = "-Djava.class.path=" + classes;
    JavaVMOption opts[] = {
        {const_cast<char*>(cp.c_str()), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xrs"), nullptr},
        {const_cast<char*>("-Xmx128m"), nullptr},
        {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&jvmPrintf)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof opts / sizeof opts[0];
    args.options = opts;
    // An option the JVM does not know makes creation fail instead of being ignored.
    args.ignoreUnrecognized = JNI_FALSE;
    if (create(&g_vm, reinterpret_cast<void**>(&g_env), &args) != JNI_OK) {
        g_vm = nullptr;
        g_skip = "JNI_CreateJavaVM failed";
        return;
    }
    jclass local = g_env->FindClass("com/zeltostudio/wrapper/CreativeWrapper");
    // A local reference belongs to one thread and one native frame; the global one stays valid for
    // every later helper call.
    g_cw = static_cast<jclass>(g_env->NewGlobalRef(local));
    g_env->DeleteLocalRef(local);
    // The library's real entry, as System.loadLibrary would call it.
    JNI_OnLoad(g_vm, nullptr);
}

std::once_flag g_once;

} // namespace

JavaVM* vm() {
    std::call_once(g_once, start);
    return g_vm;
}
const std::string& skipReason() { return g_skip; }
// A JNIEnv belongs to the thread that ran start(), so use the result on that thread only.
JNIEnv* env() { return vm() ? g_env : nullptr; }
jclass creativeWrapper() { return g_cw; }

std::string takeJvmOutput() {
    std::lock_guard<std::mutex> lock(g_outMutex);
    std::string s;
    s.swap(g_out);
    return s;
}

// Needs a running JVM. The record is split at newlines: "a\nb" gives two entries, and an empty
// record gives none.
std::vector<std::string> takeJavaCalls() {
    JNIEnv* e = env();
    jmethodID m = e->GetStaticMethodID(g_cw, "takeCalls", "()Ljava/lang/String;");
    auto s = static_cast<jstring>(e->CallStaticObjectMethod(g_cw, m));
    const char* chars = e->GetStringUTFChars(s, nullptr);
    std::string all = chars;
    e->ReleaseStringUTFChars(s, chars);
    e->DeleteLocalRef(s);
    std::vector<std::string> out;
    size_t pos = 0;
    while (!all.empty() && pos <= all.size()) {
        size_t nl = all.find('\n', pos);
        if (nl == std::string::npos) nl = all.size();
        out.push_back(all.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

void setThrowOn(const std::string& method) {
    JNIEnv* e = env();
    jmethodID m = e->GetStaticMethodID(g_cw, "setThrowOn", "(Ljava/lang/String;)V");
    jstring s = e->NewStringUTF(method.c_str());
    e->CallStaticVoidMethod(g_cw, m, s);
    e->DeleteLocalRef(s);
}

} // namespace testjvm
