// Test stand-in for the piece of SDL's Android glue that starts the game: it opens the game's
// library (System.loadLibrary loaded it already, so this is the same copy), looks up the entry
// by name and runs it on the calling Java thread with the given arguments, as SDL's activity
// runs the entry on its game thread.
#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
std::string utf(JNIEnv* env, jstring s) {
    if (!s) return "";
    const char* c = env->GetStringUTFChars(s, nullptr);
    std::string out = c ? c : "";
    if (c) env->ReleaseStringUTFChars(s, c);
    return out;
}
} // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_zeltostudio_test_SharedLibraryTest_runMain(JNIEnv* env, jclass,
                                                                                     jstring library,
                                                                                     jstring function,
                                                                                     jobjectArray args) {
    const std::string lib = utf(env, library), fn = utf(env, function);
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        std::fprintf(stderr, "launcher: cannot open %s: %s\n", lib.c_str(), dlerror());
        return -1;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(dlsym(handle, fn.c_str()));
    if (!entry) {
        std::fprintf(stderr, "launcher: %s has no %s\n", lib.c_str(), fn.c_str());
        dlclose(handle);
        return -1;
    }
    std::vector<std::string> words{"app_process"};
    const jsize n = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        words.push_back(utf(env, s));
        env->DeleteLocalRef(s);
    }
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int rc = entry(static_cast<int>(words.size()), argv.data());
    dlclose(handle);
    return rc;
}
