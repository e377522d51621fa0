#pragma once
// The scene's render scale on a screen whose GPU may not fill every pixel at the display's
// rate (a phone with a dense screen): it follows the time between frames. Frames that run
// long for half a second drop the scene one step towards `minDensity` device pixels per CSS
// pixel (1.5 by default); two seconds of frames on time raise it a step, up to the full
// screen. A raise that runs long again at once doubles the wait before the next one (a GPU
// that almost keeps up does not flicker between two sizes). Only what is drawn changes: the
// game runs the same whatever the scale.
namespace engine {

class RenderScale {
public:
    // `pixelRatio`: device pixels per CSS pixel of the screen; `budget`: the seconds a frame
    // may take (a 60 Hz display's by default).
    explicit RenderScale(double pixelRatio, double minDensity = 1.5, double budget = 1.0 / 60.0);

    // Counts one frame that took `seconds` since the one before; true when the scale changed.
    // Gaps longer than a quarter of a second (a pause, a hidden page) are not counted.
    bool Frame(double seconds);
    // The share of the screen's pixels in each direction the scene is drawn at (0..1].
    float scale() const;
    // Device pixels per CSS pixel the scene is drawn at.
    double density() const;
    // Back to the full screen (a new screen: the pixel ratio changed).
    void Reset(double pixelRatio);

    static constexpr double kStep = 0.5;           // density step (device pixels per CSS pixel)
    static constexpr double kSlowShare = 1.25;     // a frame over budget x this runs long
    static constexpr double kDropAfter = 0.5;      // seconds of long frames before a drop
    static constexpr double kRaiseAfter = 2.0;     // seconds of frames on time before a raise
    static constexpr double kMaxRaiseWait = 32.0;  // the longest wait the doubling reaches

private:
    int steps() const;  // steps below the full density at most
    double m_ratio, m_min, m_budget;
    int m_down = 0;           // steps below the full density
    double m_windowTime = 0;  // seconds of frames in the window being counted
    int m_windowFrames = 0;
    double m_slowTime = 0;  // seconds of windows in a row that ran long
    double m_onTime = 0;    // seconds of windows in a row on time
    double m_raiseWait = kRaiseAfter;
    double m_sinceRaise = 1e9;  // seconds of frames since the last raise
};

}  // namespace engine
