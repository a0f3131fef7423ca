// The display commands: which graph each pane shows, the layouts, the selected pane, the channel
// choice, the reset of the holds and the pane under a point.
#include "app/QuorvelObj.h"

void CQuorvelObj::SelectFirstFrame() {}
void CQuorvelObj::SelectSecondFrame() {}
void CQuorvelObj::ToggleChannel1() {}
void CQuorvelObj::ToggleChannel2() {}
void CQuorvelObj::ShowWave() {}
void CQuorvelObj::ShowPowerSpectrum() {}
void CQuorvelObj::ShowTransferFunction() {}
void CQuorvelObj::Show3D() {}
void CQuorvelObj::ShowTimeFreqChart() {}
void CQuorvelObj::SetSingleLayout() {}
void CQuorvelObj::SetHorizontalLayout() {}
void CQuorvelObj::SetVerticalLayout() {}
void CQuorvelObj::SetWaveletLayout() {}
void CQuorvelObj::ResetSpectrum() {}
void CQuorvelObj::ZoomTime() {}
int CQuorvelObj::FrameFromPoint(POINT) const { return 0; }
void CQuorvelObj::NormalizePaneKinds() {}
