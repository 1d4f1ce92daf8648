// Graphic Dynamics: validation and the entry procedure; the processing is
// the curve dynamics, the dialog the curve editor.
#include "effects/dynamics/graphic_dynamics/graphic_dynamics.h"

#include "effects/dynamics/graphic_dynamics/curve_dynamics.h"
#include "frame/effect_proc.h"
#include "frame/validate.h"

int32_t ValidateGraphicDynamics(HWND, GraphicDynamicsParams* block) {
  ClampSigned(block->outputGain, kGraphicDynamicsOutputGainRange);
  ClampSigned(block->attack, kGraphicDynamicsAttackRange);
  ClampSigned(block->release, kGraphicDynamicsReleaseRange);
  ClampSigned(block->pointCount, kCurvePointCountRange);
  // Points typed or stored out of order are put in order first, so that
  // the ends pinned below are the curve's ends.
  SortCurvePoints(block);
  CurvePoint* p = block->points;
  p[0].input = kCurveFloor;
  for (int32_t i = 0; i < block->pointCount; ++i) {
    ClampSigned(p[i].input, kCurveLevelRange);
    ClampSigned(p[i].output, kCurveLevelRange);
  }
  p[block->pointCount - 1].input = 0;
  return 1;
}

int32_t RunGraphicDynamics(SoundData* sound, GraphicDynamicsParams* block, uint32_t first, uint32_t frames) {
  return RunCurveDynamics(sound, block, first, frames, kGraphicDynamicsName);
}

namespace {

const EffectCommand<GraphicDynamicsParams> kGraphicDynamicsCommand = {
    .dialogId = kGraphicDynamicsDialogId,
    .name = kGraphicDynamicsName,
    .dialogProc = GraphicDynamicsDlgProc,
    .helpId = 2007,
    .format = kGraphicDynamicsFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &GraphicDynamicsDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

int32_t GraphicDynamicsProc(SoundData* sound) { return RunEffectProc(sound, kGraphicDynamicsCommand); }
