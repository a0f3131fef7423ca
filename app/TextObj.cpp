/*
 * Loads five integer settings from the "TextObj" profile section at construction, with the class's
 * own values as defaults, and writes them back at destruction after freeing the buffers.
 */
#include "app/TextObj.h"

#include "platform/Profile.h"

#include <cstdlib>

namespace {
constexpr const char* kSection = "TextObj";
}

CTextObj::CTextObj()
{
    SamplingRate = GetProfileInt(kSection, "SamplingRate", 800);
    SelectCalam = GetProfileInt(kSection, "SelectCalam", 3);
    RotCalam = GetProfileInt(kSection, "RotCalam", 2);
    RotChk = GetProfileInt(kSection, "RotChk", 1);
    Kind = GetProfileInt(kSection, "Kind", 1);
}

CTextObj::~CTextObj()
{
    FreeBuffers();
    WriteProfileInt(kSection, "SamplingRate", SamplingRate);
    WriteProfileInt(kSection, "SelectCalam", SelectCalam);
    WriteProfileInt(kSection, "RotCalam", RotCalam);
    WriteProfileInt(kSection, "RotChk", RotChk);
    WriteProfileInt(kSection, "Kind", Kind);
}

void CTextObj::FreeBuffers()
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    // Each slot is taken by reference and set to null, so a second FreeBuffers call frees nothing
    // twice.
    for (BYTE*& p : m_pBuffers) {
        std::free(p);
        p = nullptr;
    }
}
