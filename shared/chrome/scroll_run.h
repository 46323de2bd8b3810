#pragma once

namespace vesk {

// The signed length of the current run of scrolling in one direction: a
// delta of the other sign starts a new run.
class ScrollRun {
public:
    // Adds delta (after restarting on a change of direction); the new run.
    double add(double delta);
    void reset() { m_run = 0; }
    [[nodiscard]] double value() const { return m_run; }

private:
    double m_run = 0;
};

} // namespace vesk
