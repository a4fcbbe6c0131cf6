#pragma once
// The one seam between the game and its host application. Every host call is a static method of
// a host class, named by its slash-separated class path, method name and JNI signature. A back end
// (JNI on Android, the desktop host elsewhere) answers them; with no back end installed every
// call yields the neutral result (false, 0, empty string).
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zelto::host {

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
