#pragma once
// A diamond's pick-up: its chime, a glitter burst, the boost trail on the player's vehicle and
// a "+speed" that pops up where it was taken and floats away (one chime and pop for diamonds
// taken together). Only the newest pop of a vehicle shows: a column of diamonds taken one after
// another gives one "+speed" at a time, never a stack. The text is outlined in a dark colour so
// it reads over bright glitter and light ground alike, and it is kept inside the screen.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

class VehicleFeedback;

class PickupFeedback : public engine::Component {
public:
    static constexpr float kPopSeconds = 0.9f;
    static constexpr float kTrailSeconds = 0.75f;  // as long as the boost

    void OnContactBegin(engine::Collider& other) override;
    void OnDrawGui() override;
    bool taken() const { return m_taken; }
    bool showsCue() const { return m_cue; }  // its chime and "+speed" (not shared with another's)
    // Whether its "+speed" is on the screen now.
    bool showsPop() const;
    static void Describe(engine::TypeBuilder<PickupFeedback>& t);

private:
    static float PopSize();  // the pop's full font size in pixels on this screen
    void PreparePopAtlases();

    std::shared_ptr<engine::AudioClip> m_sound;
    std::string m_popText = "+speed";
    std::vector<engine::Color> m_glitterColors;
    bool m_taken = false;
    bool m_cue = false;
    double m_takenAt = 0;
    engine::Vec3 m_takenPosition{0.0f};
    engine::Ref<VehicleFeedback> m_taker;
    float m_preparedSize = -1;  // the pop size whose atlases were asked for
};
