// The list reader on hostile text, run on a thread with a 1 MiB stack (the stack of a thread
// made by Java on Android): deep nesting and oversized lists end in a log line, never a crash.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes/crossads/CrossAdsList.h"
#include "engine/base/Log.h"

namespace {

// Runs `fn` on a new thread with a stack of `bytes`.
void onSmallStack(size_t bytes, std::function<void()> fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t th;
    auto body = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&th, &attr, body, &fn), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
}

std::string unitJson(int id) {
    return "{\"id_unit\":" + std::to_string(id) + ",\"name_unit\":\"u" + std::to_string(id) +
           "\",\"url_image\":\"https://cdn.example/" + std::to_string(id) + ".png\"}";
}

TEST(CrossAdsList, HostileListsAreBoundedOnASmallStack) {
    const std::string one = unitJson(1);
    std::string atCap = "{\"ads\":[" + one + "]}";
    atCap.insert(1, crossads::kMaxListBytes - atCap.size(), ' ');
    std::string manyUnits = "{\"ads\":[";
    for (int i = 0; i < 3000; ++i) manyUnits += (i ? "," : "") + unitJson(i);
    manyUnits += "]}";
    // Under the size cap: the unit cap is what holds them back.
    ASSERT_LT(manyUnits.size(), crossads::kMaxListBytes);

    struct Case {
        const char* what;
        std::string json;
        bool accepted;
        size_t units;
        const char* logged;  // a line containing this is written ("" for none expected)
    };
    const Case cases[] = {
        {"300,000 open brackets (300 KB) are refused unread", "{\"ads\":[" + std::string(300000, '['), false, 0,
         "list refused"},
        {"250,000 open brackets under the size cap end in a parse error", "{\"ads\":[" + std::string(250000, '['),
         false, 0, "list is not JSON"},
        {"a closed nesting of 120,000 levels before a unit is read",
         "{\"ads\":[" + std::string(120000, '[') + std::string(120000, ']') + "," + one + "]}", true, 1, ""},
        {"40,000 nested objects inside a unit",
         "{\"ads\":[{\"id_unit\":4,\"deep\":" + [] {
             std::string s;
             for (int i = 0; i < 40000; ++i) s += "{\"a\":";
             s += "0";
             s += std::string(40000, '}');
             return s;
         }() + "}]}",
         true, 1, ""},
        {"a list of exactly the size cap is read", atCap, true, 1, ""},
        {"one byte over the size cap is refused", " " + atCap, false, 0, "list refused"},
        {"thousands of units: only the first ones are taken", manyUnits, true, crossads::kMaxUnits, "only the first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        int hook = eng::addLogHook([&](const std::string& line) { lines.push_back(line); });
        bool ok = false;
        std::vector<CrossAdsUnit> units;
        onSmallStack(1 << 20, [&] { ok = readCrossAdsList(c.json, units); });
        eng::removeLogHook(hook);
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(units.size(), c.units);
        if (*c.logged) {
            bool found = false;
            for (auto& l : lines) found |= l.find(c.logged) != std::string::npos;
            EXPECT_TRUE(found) << "no log line with \"" << c.logged << "\"";
        }
    }
}

// The text must be exactly one JSON document: a byte-order mark is allowed only whole, and a
// NUL byte (after the document or inside it) is never taken for the end of the text.
TEST(CrossAdsList, OnlyOneWholeDocumentIsRead) {
    const std::string list = "{\"ads\":[" + unitJson(1) + "]}";
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"the plain list", list, true},
        {"a whole UTF-8 byte-order mark", "\xEF\xBB\xBF" + list, true},
        {"the first byte of a mark", "\xEF" + list, false},
        {"the first two bytes of a mark", "\xEF\xBB" + list, false},
        {"a mark's last byte alone", "\xBF" + list, false},
        {"a mark's middle byte alone", "\xBB" + list, false},
        {"a mark's last two bytes", "\xBB\xBF" + list, false},
        {"a whole mark and one byte of another", "\xEF\xBB\xBF\xEF" + list, false},
        {"text after a NUL byte", list + std::string(1, '\0') + "garbage", false},
        {"a NUL byte right after the list", list + std::string(1, '\0'), false},
        {"a NUL byte inside a name", "{\"ads\":[{\"id_unit\":1,\"name_unit\":\"a" + std::string(1, '\0') + "b\"}]}", false},
        {"a NUL byte in front", std::string(1, '\0') + list, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CrossAdsUnit> units;
        EXPECT_EQ(readCrossAdsList(c.text, units), c.accepted);
        EXPECT_EQ(units.size(), c.accepted ? 1u : 0u);
    }
}

} // namespace
