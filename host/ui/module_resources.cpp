// The module's dialog templates, field tables and strings, looked up in the
// resource directory that the window layer finds from its instance.
#include <string>

#include "host/session.h"

namespace tsyhost {

const rsrc::DialogTemplate* FindDialog(HINSTANCE instance, uint32_t id) {
  const rsrc::ResourceDirectory* directory = FindResources(instance);
  if (directory == nullptr) return nullptr;
  for (uint32_t i = 0; i < directory->dialogCount; ++i) {
    if (directory->dialogs[i].id == id) return &directory->dialogs[i];
  }
  return nullptr;
}

const rsrc::FieldTable* FindFieldTable(HINSTANCE instance, uint32_t dialogId) {
  const rsrc::ResourceDirectory* directory = FindResources(instance);
  if (directory == nullptr) return nullptr;
  for (uint32_t i = 0; i < directory->fieldTableCount; ++i) {
    if (directory->fieldTables[i].dialogId == dialogId) return &directory->fieldTables[i];
  }
  return nullptr;
}

std::string LoadModuleString(HINSTANCE instance, uint32_t id) {
  const rsrc::ResourceDirectory* directory = FindResources(instance);
  if (directory == nullptr) return {};
  for (uint32_t i = 0; i < directory->stringCount; ++i) {
    if (directory->strings[i].id == id && directory->strings[i].text != nullptr) return directory->strings[i].text;
  }
  return {};
}

}  // namespace tsyhost
