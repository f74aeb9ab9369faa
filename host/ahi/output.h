// Where a unit's mixer is heard: the sound system in real time, or a file as fast as the
// writers fill the mixer.
#pragma once

namespace host::ahi {

class Output {
public:
    virtual ~Output() = default;  // returns once the mixer is no longer called
    // After the mixer's Close: returns once what it held has been played, or given up on.
    virtual void PlayOut() = 0;
};

}  // namespace host::ahi
