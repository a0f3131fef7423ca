// A small settings holder: five integers read from the profile section "TextObj" when it is
// constructed and written back, unchanged, when it is destroyed, and 101 buffer slots that are
// released at destruction when set.
#pragma once

#include "common/WinTypes.h"

class CTextObj {
public:
    static constexpr int kBuffers = 100;

    CTextObj();
    virtual ~CTextObj();
    CTextObj(const CTextObj&) = delete;
    CTextObj& operator=(const CTextObj&) = delete;

    // Releases every buffer that is set (the single one, then the array; each std::malloc'ed)
    // and clears its pointer.
    void FreeBuffers();

    int RotCalam = 2;
    int RotChk = 1;
    int Kind = 1;
    int SelectCalam = 3;
    int SamplingRate = 800;
    BYTE* m_pBuffers[kBuffers] = {};
    BYTE* m_pBuffer = nullptr;
};
