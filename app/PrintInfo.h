// The record of one print job (print or preview) that the view hands to the controller before
// each page it prints.
#pragma once

#include "common/WinTypes.h"

struct CPrintInfo {
    BOOL m_bPreview = FALSE;  // the job draws a preview, not a print
    UINT m_nCurPage = 1;      // the page being printed (a job prints one page)
    RECT m_rectDraw{0, 0, 0, 0};  // the whole paper in device pixels (full-page mode)
};
