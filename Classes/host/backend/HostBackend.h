#pragma once
// The one seam between the game and its host application. Every host call is a static method of
// a host class, named by its slash-separated class path, method name and JNI signature. A back end
// (JNI on Android, the desktop host elsewhere) answers them; with no back end installed every
// call yields the neutral result (false, 0, empty string).
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zelto::host {

// Host classes the library calls.
inline constexpr const char* kCreativeWrapper = "com/zeltostudio/wrapper/CreativeWrapper";
inline constexpr const char* kFirebaseWrapper = "com/zeltostudio/library/FirebaseWrapper";
inline constexpr const char* kAdsWrapper = "com/zeltostudio/library/AdsWrapper";
inline constexpr const char* kAdmobWrapper = "com/zeltostudio/library/AdmobWrapper";
inline constexpr const char* kAppOpenAdWrapper = "com/zeltostudio/library/AppOpenAdWrapper";
inline constexpr const char* kGoogleAnalyticsWrapper = "com/zeltostudio/library/GoogleAnalyticsWrapper";
inline constexpr const char* kFacebookWrapper = "com/zeltostudio/library/FacebookWrapper";
inline constexpr const char* kGPGWrapper = "com/zeltostudio/library/GPGWrapper";

// What the host reports to the library; a back end's exported callbacks call these. The game
// installs them (CreativeWrapperListener::install); until then the reports are dropped.
struct HostListener {
    std::function<void()> onAppPaused;
    std::function<void()> onAppResumed;
    std::function<void(const std::string& path)> onCopyFileToSDSuccess;
};
void setHostListener(HostListener listener);
const HostListener& hostListener();

// An argument of a host call: host methods take only strings and ints.
using HostArg = std::variant<std::string, int>;
using HostArgs = std::vector<HostArg>;

class HostBackend {
public:
    virtual ~HostBackend() = default;
    virtual void callVoid(const std::string& classPath, const std::string& method, const std::string& signature,
                          const HostArgs& args) = 0;
    virtual bool callBool(const std::string& classPath, const std::string& method, const std::string& signature,
                          const HostArgs& args) = 0;
    virtual int callInt(const std::string& classPath, const std::string& method, const std::string& signature,
                        const HostArgs& args) = 0;
    virtual float callFloat(const std::string& classPath, const std::string& method, const std::string& signature,
                            const HostArgs& args) = 0;
    virtual std::string callString(const std::string& classPath, const std::string& method,
                                   const std::string& signature, const HostArgs& args) = 0;
};

// Installs the back end (the bridge owns it from now on); null removes it. Returns the previous one.
std::unique_ptr<HostBackend> setHostBackend(std::unique_ptr<HostBackend> backend);
HostBackend* getHostBackend();

// The calls the game makes. Each one is recorded in HostCallLog with its result.
void callVoid(const std::string& classPath, const std::string& method, const std::string& signature,
              const HostArgs& args = {});
bool callBool(const std::string& classPath, const std::string& method, const std::string& signature,
              const HostArgs& args = {});
int callInt(const std::string& classPath, const std::string& method, const std::string& signature,
            const HostArgs& args = {});
float callFloat(const std::string& classPath, const std::string& method, const std::string& signature,
                const HostArgs& args = {});
std::string callString(const std::string& classPath, const std::string& method, const std::string& signature,
                       const HostArgs& args = {});

} // namespace zelto::host
