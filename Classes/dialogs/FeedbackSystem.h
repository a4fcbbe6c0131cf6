#pragma once
// The feedback logic: counts launches, decides when the robot menu invites the user to review or
// to share the game, and builds and sends the feedback request of the feedback form.
// All members are class-wide; main thread only.
#include <string>

class FeedbackSystem {
public:
    // Invitation kinds returned by getCurrentFeedbackType.
    static constexpr int kNone = 0;
    static constexpr int kReview = 2;
    static constexpr int kShare = 3;

    // The invitation dialog has been shown in this run.
    static bool INFO_SHOWED;

    // Called once at launch: "USAGE" grows by one.
    static void init();
    // 0: no invitation; 2: invite to review; 3: invite to share. Due on every 5th launch, at most
    // once per run, the review first and the share once the review was accepted.
    static int getCurrentFeedbackType();

    // What the feedback request carries, in the order of its query keys.
    struct Request {
        std::string appPackage;
        std::string appVersion;
        std::string appLanguage;
        std::string deviceModel;
        std::string deviceLanguage;
        std::string osVersion;
        int rating = 0;
        std::string name;
        std::string email;
        std::string review;
    };

    // RFC 3986 percent-encoding: every byte except A-Z a-z 0-9 - . _ ~ becomes %XX (so "&", "=",
    // "#", "+", spaces and UTF-8 letters never change how the query is split).
    static std::string percentEncode(const std::string& value);
    // base + "/v1/feedback?app_package=...&...&review=..." with every value percent-encoded.
    static std::string buildRequestUrl(const std::string& base, const Request& request);
    // The request with the device and app facts filled in from the host and the engine, and the
    // rating and the three texts of the form.
    static Request collectRequest(int rating, const std::string& name, const std::string& email,
                                  const std::string& review);

    // Sends the request as a GET through the engine's HTTP client, without a response handler.
    // Only an https:// service address is used (a test address may be plain http to the
    // loopback interface); anything else is not sent. The log says that feedback was sent or
    // not, never what it contains. Returns whether it was handed to the client.
    static bool sendFeedback(const Request& request);

    // The service's base address: the build setting, unless a test set its own.
    static std::string serviceBase();
    // Tests only: the loopback server's address (https://, or http:// to 127.0.0.1, ::1 or
    // localhost); "" goes back to the build setting. A refused address is ignored.
    static bool setServiceBaseForTests(const std::string& base);
    // Whether an address may carry the feedback: https://, or the test address when it is set.
    static bool isAllowedBase(const std::string& base);

    // No invitation shown in this run, and the build setting's service address again.
    static void reset();

private:
    static std::string testBase_;
};
