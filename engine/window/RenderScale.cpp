#include "engine/window/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr double kWindow = 0.25;        // frames are judged in windows of this many seconds
constexpr double kOnTimeShare = 1.1;    // a window whose mean frame is within budget x this is on time
constexpr double kLongestFrame = 0.25;  // a longer gap is a pause, not a frame
}  // namespace

RenderScale::RenderScale(double pixelRatio, double minDensity, double budget)
    : m_ratio(pixelRatio), m_min(minDensity), m_budget(budget) {}

int RenderScale::steps() const {
    if (!(m_ratio > m_min)) return 0;
    return static_cast<int>(std::ceil((m_ratio - m_min) / kStep - 1e-9));
}

double RenderScale::density() const {
    if (m_down == 0) return m_ratio;
    return std::max(m_ratio - kStep * m_down, m_min);
}

float RenderScale::scale() const {
    return m_ratio > 0 ? static_cast<float>(density() / m_ratio) : 1.0f;
}

void RenderScale::Reset(double pixelRatio) {
    *this = RenderScale(pixelRatio, m_min, m_budget);
}

bool RenderScale::Frame(double seconds) {
    if (!(seconds > 0) || seconds > kLongestFrame) return false;
    m_sinceRaise += seconds;
    m_windowTime += seconds;
    ++m_windowFrames;
    if (m_windowTime < kWindow - 1e-9) return false;
    const double window = m_windowTime, mean = m_windowTime / m_windowFrames;
    m_windowTime = 0;
    m_windowFrames = 0;
    if (mean > m_budget * kSlowShare) {
        m_onTime = 0;
        m_slowTime += window;
        if (m_slowTime < kDropAfter - 1e-9 || m_down >= steps()) return false;
        // Long frames right after a raise: that size is too much for now, try it later.
        m_raiseWait = m_sinceRaise <= 2 * kDropAfter ? std::min(m_raiseWait * 2, kMaxRaiseWait) : kRaiseAfter;
        ++m_down;
        m_slowTime = 0;
        return true;
    }
    m_slowTime = 0;
    if (mean > m_budget * kOnTimeShare) {
        m_onTime = 0;
        return false;
    }
    m_onTime += window;
    if (m_down == 0 || m_onTime < m_raiseWait - 1e-9) return false;
    --m_down;
    m_onTime = 0;
    m_sinceRaise = 0;
    return true;
}

}  // namespace engine
