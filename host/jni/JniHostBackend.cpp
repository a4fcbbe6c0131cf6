/*
 * Carries out host calls as JNI calls to static Java methods. A call goes through resolve, which
 * checks the signature text against the C++ arguments and finds the class and method id in the
 * caches, then through CallArgs, which turns the arguments into Java values, and ends in
 * clearException, so that a Java exception does not reach the next JNI call. The class map, the
 * method map and the set of reported keys share one non-recursive mutex. The constructor should
 * run on a thread that can see the app's classes, because a failed lookup is cached as well.
 */
#include "host/jni/JniHostBackend.h"

#include <vector>

#include "engine/base/Log.h"
#include "host/jni/JniSupport.h"

using zelto::host::HostArgs;

namespace zelto::jni {
namespace {

// Argument kinds and result kind of a JNI method signature, with 'S' for java.lang.String.
// False for anything else: host methods take and return only these.
bool parseSignature(const std::string& sig, std::string& params, char& result) {
    // "(ILjava/lang/String;)V" gives params "IS" and result 'V'. params holds one letter per Java
    // parameter, so resolve can compare its length and letters directly with the arguments.
    params.clear();
    if (sig.empty() || sig[0] != '(') return false;
    size_t i = 1;
    // Reads one type at position i and steps past it; on failure i stays where it was. The
    // parameter loop and the result share it.
    auto one = [&](char& kind) {
        if (i >= sig.size()) return false;
        char c = sig[i];
        if (c == 'Z' || c == 'I' || c == 'F' || c == 'V') {
            kind = c;
            ++i;
            return true;
        }
        static const std::string str = "Ljava/lang/String;";
        if (sig.compare(i, str.size(), str) == 0) {
            kind = 'S';
            i += str.size();
            return true;
        }
        return false;
    };
    while (i < sig.size() && sig[i] != ')') {
        char k;
        // 'V' is no parameter type, and 'Z' and 'F' are accepted as results only, because a
        // HostArgs element is read here as either an int or a string.
        if (!one(k) || k == 'V' || k == 'Z' || k == 'F') return false;
        params += k;
    }
    // The loop also ends when the text runs out, as in "(I"; without this check the step past ')'
    // would go beyond the end.
    if (i >= sig.size()) return false;
    ++i;
    if (!one(result)) return false;
    // Anything left after the result makes the signature invalid, so "()VV" is refused.
    return i == sig.size();
}

// Java arguments for one call; owns the local string references it makes.
class CallArgs {
public:
    CallArgs(JNIEnv* env, const HostArgs& args) : env_(env) {
        // Sized once up front, with one jvalue per argument in the order of the signature.
        values_.resize(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            if (const int* v = std::get_if<int>(&args[i])) {
                values_[i].i = *v;
            } else {
                jstring s = toJString(env, std::get<std::string>(args[i]));
                // An OutOfMemoryError may be pending here, so no further string is made. The
                // constructor still completes, and the destructor therefore releases the strings
                // made so far; the caller must check ok() and clear the exception.
                if (!s) {
                    ok_ = false;
                    return;
                }
                strings_.push_back(s);
                values_[i].l = s;
            }
        }
    }
    ~CallArgs() {
        // Released after every call rather than left to the VM: on a natively attached thread
        // there is no return to Java that would free local references.
        for (jstring s : strings_) env_->DeleteLocalRef(s);
    }
    bool ok() const { return ok_; }
    // The pointer leads into values_ and is good only while this object lives.
    const jvalue* values() const { return values_.empty() ? nullptr : values_.data(); }

private:
    JNIEnv* env_;
    std::vector<jvalue> values_;
    std::vector<jstring> strings_;
    bool ok_ = true;
};

// Looked up in the constructor, on its thread. A class not listed here is looked up at its first
// call, with the class loader of whichever thread makes that call.
const char* const kKnownClasses[] = {
    zelto::host::kCreativeWrapper,  zelto::host::kFirebaseWrapper,         zelto::host::kAdsWrapper,
    zelto::host::kAdmobWrapper,     zelto::host::kAppOpenAdWrapper,        zelto::host::kGoogleAnalyticsWrapper,
    zelto::host::kFacebookWrapper,  zelto::host::kGPGWrapper,
};

} // namespace

JniHostBackend::JniHostBackend(JNIEnv* env) {
    if (!env) return;
    for (const char* path : kKnownClasses) classFor(env, path);
}

JniHostBackend::~JniHostBackend() {
    // Only on a thread the VM knows already: a back end going away must not attach a thread.
    JavaVM* vm = javaVM();
    JNIEnv* env = nullptr;
    if (!vm || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK || !env) return;
    // Classes that were not found are stored as null and own no reference. Method ids need no
    // release.
    for (auto& [path, cls] : classes_)
        if (cls) env->DeleteGlobalRef(cls);
}

// The caller must hold mutex_, which guards reported_. The key's prefix ("class ", "sig " or
// "method ") keeps the three kinds of report apart.
void JniHostBackend::reportOnce(const std::string& key, const std::string& message) {
    if (reported_.insert(key).second) eng::log("ZELTOLOG | host: %s", message.c_str());
}

// Takes mutex_ itself, so it must not be called with the lock held.
jclass JniHostBackend::classFor(JNIEnv* env, const std::string& classPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = classes_.find(classPath);
    if (it != classes_.end()) return it->second;
    jclass global = nullptr;
    jclass local = env->FindClass(classPath.c_str());
    if (!local) {
        // FindClass leaves an exception pending on failure, and most JNI functions may not be
        // called until it is cleared.
        env->ExceptionClear();
        reportOnce("class " + classPath, "class " + classPath + " not found; its calls are skipped");
    } else {
        // The local reference is tied to this thread and call; the global one can be used from
        // other threads and later calls.
        global = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    // A failure is stored too: later calls get null from the map without another FindClass, so a
    // class missed once stays missing for this object's lifetime.
    classes_[classPath] = global;
    return global;
}

bool JniHostBackend::resolve(JNIEnv* env, const std::string& cls, const std::string& method, const std::string& sig,
                             const HostArgs& args, char resultKind, Target& out) {
    // The signature is part of the key, so overloads of one Java method get separate entries.
    const std::string key = cls + "." + method + sig;
    std::string params;
    char result = 0;
    // The signature is checked before any Java lookup, because the CallStatic...MethodA functions
    // read the jvalue array as the method's signature dictates and do not check it. With params
    // "IS", the arguments must be an int followed by a string.
    bool fits = parseSignature(sig, params, result) && result == resultKind && params.size() == args.size();
    for (size_t i = 0; fits && i < args.size(); ++i)
        fits = (params[i] == 'S') == std::holds_alternative<std::string>(args[i]);
    if (!fits) {
        std::lock_guard<std::mutex> lock(mutex_);
        reportOnce("sig " + key, "call " + key + " does not fit its arguments or result; skipped");
        return false;
    }
    // Done before mutex_ is taken below, since classFor locks the same mutex.
    out.cls = classFor(env, cls);
    if (!out.cls) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = methods_.find(key);
    if (it == methods_.end()) {
        jmethodID id = env->GetStaticMethodID(out.cls, method.c_str(), sig.c_str());
        if (!id) {
            env->ExceptionClear();
            reportOnce("method " + key, "static method " + key + " not found; its calls are skipped");
        }
        // A null id is stored as well, so a missing method is looked up once and later calls stop
        // at the final test.
        it = methods_.emplace(key, id).first;
    }
    out.method = it->second;
    return out.method != nullptr;
}

void JniHostBackend::callVoid(const std::string& cls, const std::string& method, const std::string& sig,
                              const HostArgs& args) {
    JNIEnv* env = currentEnv();
    Target t;
    if (!env || !resolve(env, cls, method, sig, args, 'V', t)) return;
    CallArgs a(env, args);
    if (a.ok()) env->CallStaticVoidMethodA(t.cls, t.method, a.values());
    // Runs even when the arguments could not be made, to clear the exception a failed string
    // creation left behind.
    clearException(env, (cls + "." + method).c_str());
}

bool JniHostBackend::callBool(const std::string& cls, const std::string& method, const std::string& sig,
                              const HostArgs& args) {
    JNIEnv* env = currentEnv();
    Target t;
    if (!env || !resolve(env, cls, method, sig, args, 'Z', t)) return false;
    CallArgs a(env, args);
    jboolean r = a.ok() ? env->CallStaticBooleanMethodA(t.cls, t.method, a.values()) : JNI_FALSE;
    // The exception is tested before the result is used, because the returned value means nothing
    // when the method threw.
    if (clearException(env, (cls + "." + method).c_str())) return false;
    return r == JNI_TRUE;
}

int JniHostBackend::callInt(const std::string& cls, const std::string& method, const std::string& sig,
                            const HostArgs& args) {
    JNIEnv* env = currentEnv();
    Target t;
    if (!env || !resolve(env, cls, method, sig, args, 'I', t)) return 0;
    CallArgs a(env, args);
    jint r = a.ok() ? env->CallStaticIntMethodA(t.cls, t.method, a.values()) : 0;
    if (clearException(env, (cls + "." + method).c_str())) return 0;
    return r;
}

float JniHostBackend::callFloat(const std::string& cls, const std::string& method, const std::string& sig,
                                const HostArgs& args) {
    JNIEnv* env = currentEnv();
    Target t;
    if (!env || !resolve(env, cls, method, sig, args, 'F', t)) return 0.0f;
    CallArgs a(env, args);
    jfloat r = a.ok() ? env->CallStaticFloatMethodA(t.cls, t.method, a.values()) : 0.0f;
    if (clearException(env, (cls + "." + method).c_str())) return 0.0f;
    return r;
}

std::string JniHostBackend::callString(const std::string& cls, const std::string& method, const std::string& sig,
                                       const HostArgs& args) {
    JNIEnv* env = currentEnv();
    Target t;
    if (!env || !resolve(env, cls, method, sig, args, 'S', t)) return "";
    CallArgs a(env, args);
    jobject r = a.ok() ? env->CallStaticObjectMethodA(t.cls, t.method, a.values()) : nullptr;
    // The text is read only after this check, since GetStringLength and GetStringRegion may not be
    // called with an exception pending.
    if (clearException(env, (cls + "." + method).c_str())) {
        if (r) env->DeleteLocalRef(r);
        return "";
    }
    // A Java null, or arguments that could not be made, arrives here as null and becomes "".
    std::string out = fromJString(env, static_cast<jstring>(r));
    if (r) env->DeleteLocalRef(r);
    return out;
}

} // namespace zelto::jni
