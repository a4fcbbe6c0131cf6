/*
 * Keeps recent host calls in a bounded queue shared by the whole process. Writers append at the
 * back and a reader drains everything at once, with one mutex guarding both the queue and the drop
 * count.
 */
#include "Classes/host/backend/HostCallLog.h"

#include <deque>
#include <mutex>

namespace zelto::host {
namespace {
struct State {
    std::mutex mutex;
    std::deque<HostCallRecord> records;
    size_t dropped = 0;
};
State& state() {
    static State s;
    return s;
}
} // namespace

void HostCallLog::record(HostCallRecord rec) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Room is made before appending, so the size never passes kCapacity: record 4097 evicts the
    // first and dropped becomes 1.
    if (s.records.size() >= kCapacity) {
        s.records.pop_front();
        ++s.dropped;
    }
    s.records.push_back(std::move(rec));
}

std::vector<HostCallRecord> HostCallLog::take() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<HostCallRecord> out(std::make_move_iterator(s.records.begin()),
                                    std::make_move_iterator(s.records.end()));
    s.records.clear();
    // The count restarts with each drain, so read dropped() before calling take().
    s.dropped = 0;
    return out;
}

size_t HostCallLog::dropped() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.dropped;
}

void HostCallLog::clear() { take(); }

} // namespace zelto::host
