// The shared confirmation of the run protocol.
#include "frame/effect_proc.h"

#include "frame/host/tsykrn32.h"

int32_t ConfirmBothChannels(SoundData* sound, const char* name) {
  if (sound->channels != 2 || sound->channelSelect == 2) return 0;
  const int32_t answer =
      TsMsgBox(sound->hwndOwner, 36, "The %s function will affect both channels.\n\nDo you wish to continue?", name);
  // Any answer other than IDYES gives -1, which, returned from a command's confirm hook, ends
  // RunEffectProc before any processing.
  return answer == IDYES ? 0 : -1;
}
