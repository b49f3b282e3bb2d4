// Included by two files of the group: one definition, no clash.
#pragma once

struct SharedShape {
    int sides = 3;
};

inline int SharedHelper() {
    return 1;
}
