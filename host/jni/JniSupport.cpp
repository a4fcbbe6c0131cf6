#include "host/jni/JniSupport.h"
#include "host/jni/JniWebViewBackend.h"

#include <atomic>
#include <memory>

#include "Classes/host/backend/HostBackend.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "host/jni/JniHostBackend.h"

namespace zelto::jni {
namespace {

std::atomic<JavaVM*> g_vm{nullptr};

// Detaches a thread that currentEnv() attached, when the thread ends.
struct ThreadDetacher {
    JavaVM* vm = nullptr;
    ~ThreadDetacher() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadDetacher t_detacher;

} // namespace

JavaVM* javaVM() { return g_vm.load(); }

JNIEnv* currentEnv() {
    JavaVM* vm = g_vm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint r = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (r == JNI_OK) return env;
    if (r != JNI_EDETACHED) return nullptr;
#if defined(__ANDROID__)
    if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
#else
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
#endif
    t_detacher.vm = vm;
    return env;
}

bool clearException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    jthrowable ex = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = "(no description)";
    if (ex) {
        jclass cls = env->GetObjectClass(ex);
        jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
        if (toString) {
            auto s = static_cast<jstring>(env->CallObjectMethod(ex, toString));
            if (env->ExceptionCheck()) env->ExceptionClear();
            else text = fromJString(env, s);
            if (s) env->DeleteLocalRef(s);
        } else {
            env->ExceptionClear();
        }
        if (cls) env->DeleteLocalRef(cls);
        env->DeleteLocalRef(ex);
    }
    eng::log("ZELTOLOG | host: %s threw %s", what, text.c_str());
    return true;
}


void attachVM(JavaVM* vm) {
    g_vm.store(vm);
    JNIEnv* env = currentEnv();
    if (!env) {
        eng::log("ZELTOLOG | host: no Java environment on the loading thread");
        return;
    }
    auto backend = std::make_unique<JniHostBackend>(env);
    if (jclass cw = backend->classFor(env, zelto::host::kCreativeWrapper)) registerCallbacks(env, cw);
    zelto::host::setHostBackend(std::move(backend));
    installJniWebViewBackend(env);
    eng::log("ZELTOLOG | host: JNI host installed");
}

} // namespace zelto::jni

// ---- calls from the host into the library ----
// The host calls these on its own threads (Android's UI thread for the life cycle). Each is
// handed to the game thread, which runs it at the start of its next frame, also while the frame
// loop is stopped; called on the game thread itself it runs at once.

extern "C" JNIEXPORT void JNICALL Java_com_zeltostudio_wrapper_CreativeWrapper_onCopyFileToSDSuccess(JNIEnv* env,
                                                                                                   jclass,
                                                                                                   jstring path) {
    // The Java string is read here, on the calling thread, while its reference is valid; the
    // listener is read on the game thread, where the game installs it.
    eng::Director::runOnGameThread([text = zelto::jni::fromJString(env, path)] {
        if (auto& f = zelto::host::hostListener().onCopyFileToSDSuccess) f(text);
    });
}

extern "C" JNIEXPORT void JNICALL Java_com_zeltostudio_wrapper_CreativeWrapper_onAppPaused(JNIEnv*, jclass) {
    eng::Director::runOnGameThread([] {
        eng::log("ZELTOLOG | host: paused by the host");
        if (auto& f = zelto::host::hostListener().onAppPaused) f();
    });
}

extern "C" JNIEXPORT void JNICALL Java_com_zeltostudio_wrapper_CreativeWrapper_onAppResumed(JNIEnv*, jclass) {
    eng::Director::runOnGameThread([] {
        eng::log("ZELTOLOG | host: resumed by the host");
        if (auto& f = zelto::host::hostListener().onAppResumed) f();
    });
}

namespace zelto::jni {

int registerCallbacks(JNIEnv* env, jclass cls) {
    const JNINativeMethod methods[] = {
        {const_cast<char*>("onCopyFileToSDSuccess"), const_cast<char*>("(Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&Java_com_zeltostudio_wrapper_CreativeWrapper_onCopyFileToSDSuccess)},
        {const_cast<char*>("onAppPaused"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&Java_com_zeltostudio_wrapper_CreativeWrapper_onAppPaused)},
        {const_cast<char*>("onAppResumed"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&Java_com_zeltostudio_wrapper_CreativeWrapper_onAppResumed)},
    };
    int registered = 0;
    // One at a time, so a host class lacking one declaration still gets the others.
    for (const auto& m : methods) {
        if (env->RegisterNatives(cls, &m, 1) == JNI_OK) ++registered;
        else clearException(env, m.name);
    }
    return registered;
}

} // namespace zelto::jni

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    zelto::jni::attachVM(vm);
    return JNI_VERSION_1_6;
}
