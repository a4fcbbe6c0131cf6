#pragma once
// Host calls as static Java methods through JNI. Class references are looked up once and kept
// as global references (the only references kept between calls); method ids once per method.
// A missing class or method, or a signature that does not fit the call, is logged once and the
// call yields the neutral result; so does a call whose Java method throws (the exception is
// cleared and logged).
#include <jni.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "Classes/host/backend/HostBackend.h"

namespace zelto::jni {

class JniHostBackend : public zelto::host::HostBackend {
public:
    // Looks up the host classes the library knows of with `env` (call it on a thread whose class
    // loader sees the app's classes).
    explicit JniHostBackend(JNIEnv* env);
    ~JniHostBackend() override;

    void callVoid(const std::string& cls, const std::string& method, const std::string& sig,
                  const zelto::host::HostArgs& args) override;
    bool callBool(const std::string& cls, const std::string& method, const std::string& sig,
                  const zelto::host::HostArgs& args) override;
    int callInt(const std::string& cls, const std::string& method, const std::string& sig,
                const zelto::host::HostArgs& args) override;
    float callFloat(const std::string& cls, const std::string& method, const std::string& sig,
                    const zelto::host::HostArgs& args) override;
    std::string callString(const std::string& cls, const std::string& method, const std::string& sig,
                           const zelto::host::HostArgs& args) override;

    // The cached global class reference, or null (looked up on first use when not cached yet).
    jclass classFor(JNIEnv* env, const std::string& classPath);

private:
    struct Target {
        jclass cls = nullptr;
        jmethodID method = nullptr;
    };
    // Resolves class and method and checks the signature against the arguments and the result
    // kind ('V', 'Z', 'I', 'F' or 'S' for String). False (logged once) when the call cannot go.
    bool resolve(JNIEnv* env, const std::string& cls, const std::string& method, const std::string& sig,
                 const zelto::host::HostArgs& args, char resultKind, Target& out);
    void reportOnce(const std::string& key, const std::string& message);

    std::mutex mutex_;
    std::map<std::string, jclass> classes_;      // null for a class that was not found
    std::map<std::string, jmethodID> methods_;   // null for a method that was not found
    std::set<std::string> reported_;
};

} // namespace zelto::jni
