// The skeleton JSON reader on arbitrary bytes; whatever it accepts is then posed, skinned,
// played for a few steps (constraints, deforms, physics) and its meshes are clipped by its
// clipping attachments, so faults in data the reader lets through show up too. Input over the
// size cap is checked once at start: it must be refused before parsing. The reader's own JSON
// parser is also checked against RapidJSON's DOM on every input: the same inputs accepted, the
// same values (numbers bit for bit) in the same order.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "skeleton/core/Animation.h"
#include "skeleton/core/AnimationState.h"
#include "skeleton/core/AnimationStateData.h"
#include "skeleton/core/Atlas.h"
#include "skeleton/core/ClippingAttachment.h"
#include "skeleton/core/JsonTape.h"
#include "skeleton/core/MeshAttachment.h"
#include "skeleton/core/SkeletonClipping.h"
#include "skeleton/core/Log.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/SkeletonJson.h"

namespace {
const char* kAtlas = "p.png\nsize: 64,64\nbox\n  xy: 0, 0\n  size: 16, 16\nturned\n  rotate: true\n  xy: 16, 0\n"
                     "  size: 8, 16\n  orig: 10, 20\n  offset: 1, 2\nbox1\n  xy: 0, 16\n  size: 8, 8\n"
                     "box2\n  xy: 8, 16\n  size: 8, 8\n";

// Clips every mesh the skeleton shows by every clipping attachment it shows.
void clipAll(const skel::Skeleton& skeleton) {
    skel::SkeletonClipping clipper;
    std::vector<float> world;
    for (const skel::Slot* clipSlot : skeleton.getDrawOrder()) {
        const skel::Attachment* a = clipSlot->getAttachment();
        if (!a || a->getType() != skel::AttachmentType::Clipping) continue;
        if (!clipper.start(*clipSlot, *static_cast<const skel::ClippingAttachment*>(a))) continue;
        for (const skel::Slot* slot : skeleton.getDrawOrder()) {
            const skel::Attachment* m = slot->getAttachment();
            if (!m || m->getType() != skel::AttachmentType::Mesh) continue;
            auto* mesh = static_cast<const skel::MeshAttachment*>(m);
            size_t n = static_cast<size_t>(mesh->getWorldVerticesLength());
            if (mesh->uvs.size() < n) continue;
            world.resize(n);
            mesh->computeWorldVertices(*slot, world.data());
            clipper.clipTriangles(world.data(), mesh->uvs.data(), n / 2, mesh->triangles.data(), mesh->triangles.size());
        }
        clipper.end();
    }
}

// Walks both trees with a heap stack (inputs nest deeply).
void sameAsRapidJson(const uint8_t* bytes, size_t size) {
    std::string a(reinterpret_cast<const char*>(bytes), size), b = a;
    skel::json::Document tape;
    bool ours = tape.parse(a.data(), a.size());
    rapidjson::Document dom;
    dom.ParseInsitu<rapidjson::kParseIterativeFlag>(b.data());
    if (ours == dom.HasParseError()) std::abort(); // one accepted what the other refused
    if (!ours) return;
    using skel::json::Type;
    std::vector<std::pair<const skel::json::Value*, const rapidjson::Value*>> todo{{&tape.root(), &dom}};
    auto sameText = [](const skel::json::Value& t, const rapidjson::Value& d) {
        return d.IsString() && t.GetStringLength() == d.GetStringLength() &&
               std::memcmp(t.GetString(), d.GetString(), d.GetStringLength()) == 0;
    };
    while (!todo.empty()) {
        auto [t, d] = todo.back();
        todo.pop_back();
        bool same = false;
        switch (t->type()) {
        case Type::Null: same = d->IsNull(); break;
        case Type::False: same = d->IsFalse(); break;
        case Type::True: same = d->IsTrue(); break;
        case Type::Number: {
            double x = t->GetDouble(), y = d->IsNumber() ? d->GetDouble() : 0;
            same = d->IsNumber() && std::memcmp(&x, &y, sizeof x) == 0;
            break;
        }
        case Type::String: same = sameText(*t, *d); break;
        case Type::Array:
            same = d->IsArray() && d->Size() == t->Size();
            if (same) {
                auto it = d->Begin();
                for (const auto& e : t->GetArray()) todo.push_back({&e, it++});
            }
            break;
        case Type::Object:
            same = d->IsObject() && d->MemberCount() == t->Size();
            if (same) {
                auto it = d->MemberBegin();
                for (const auto& m : t->GetObject()) {
                    if (!sameText(m.name, it->name)) std::abort();
                    todo.push_back({&m.value, &it->value});
                    ++it;
                }
            }
            break;
        }
        if (!same) std::abort();
    }
}

bool oversizedIsRefused(const skel::Atlas* atlas) {
    skel::SkeletonJson reader(const_cast<skel::Atlas*>(atlas));
    std::string big(skel::SkeletonJson::kMaxInputBytes + 1, ' ');
    big[0] = '{';
    big.back() = '}';
    if (reader.readSkeletonData(big)) std::abort(); // must be refused by its size
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool quiet = (skel::setLogFunction([](const std::string&) {}), true);
    static const auto atlas = skel::Atlas::parse(kAtlas, "", nullptr);
    static const bool refused = oversizedIsRefused(atlas.get());
    (void)quiet;
    (void)refused;
    sameAsRapidJson(bytes, size);
    skel::SkeletonJson reader(atlas.get());
    auto data = reader.readSkeletonData(std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (!data) return 0;

    skel::Skeleton skeleton(data.get());
    skeleton.updateWorldTransform();
    skeleton.getBounds();
    clipAll(skeleton);
    for (auto& skin : data->skins) {
        skeleton.setSkin(skin->getName());
        skeleton.setSlotsToSetupPose();
    }
    skel::AnimationStateData stateData(data.get());
    stateData.setDefaultMix(0.1f);
    skel::AnimationState state(&stateData);
    int n = 0;
    for (auto& anim : data->animations) {
        if (++n > 8) break;
        state.setAnimation(n % 2, anim.get(), n % 3 == 0);
        state.addAnimation(0, anim.get(), false, 0);
        for (int i = 0; i < 4; ++i) {
            state.update(0.07f * static_cast<float>(i + 1));
            state.apply(skeleton);
            skeleton.update(1.0f / 60);
            skeleton.updateWorldTransform();
        }
        skeleton.getBounds();
        clipAll(skeleton);
    }
    state.clearTracks();
    return 0;
}
