#pragma once
// The race gauge: a slim track down the right edge of the screen, the start at its top and the
// finish flag at its foot, with a dot for each vehicle at its depth between the two (the bot's
// blue, the player's orange in front). It shows while the race runs and fades while a vehicle
// passes under it, so it never hides one.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"

class RaceProgress : public engine::Component {
public:
    void OnUpdate() override;
    void OnDrawGui() override;

    // The track's rectangle on the current screen (pixels from the bottom-left).
    engine::Rect TrackRect() const;
    // The screen height of a dot at `progress` (0 start, 1 finish).
    float DotY(float progress) const;
    float alpha() const { return m_alpha; }
    bool shown() const { return m_shown; }

    static void Describe(engine::TypeBuilder<RaceProgress>& t);

private:
    engine::Ref<engine::RectTransform> m_tray;  // the drawing tray: the track ends above it
    float m_width = 12.0f;                      // the track, in reference units
    float m_dotSize = 38.0f;
    float m_rightMargin = 30.0f;   // from the screen's right edge to the track's centre
    float m_topMargin = 200.0f;    // below the top edge (under the sound switch)
    float m_bottomMargin = 70.0f;  // above the tray
    float m_fadedAlpha = 0.45f;    // while a vehicle is under it
    engine::Color m_playerColor{1.0f, 0.48f, 0.24f, 1};
    engine::Color m_botColor{0.29f, 0.56f, 0.89f, 1};

    float m_alpha = 1.0f;
    bool m_shown = false;
};
