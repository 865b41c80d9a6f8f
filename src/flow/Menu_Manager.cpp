#include "flow/Menu_Manager.h"

#include "platform/data/Registry.h"

sc::Ref<Menu_Manager> Menu_Manager::Instance;

void Menu_Manager::Awake() { Instance = this; }
void Menu_Manager::Start() {}
void Menu_Manager::SwitchPanel(Panels) {}
void Menu_Manager::ButtonManager(buttons) {}
void Menu_Manager::Left() {}
void Menu_Manager::Right() {}
void Menu_Manager::Back() {}
void Menu_Manager::GetAllPanels() {}
sc::Routine Menu_Manager::StartLoading() { co_return; }
sc::Routine Menu_Manager::FinalLoading() { co_return; }
void Menu_Manager::hideCharacters() {}
void Menu_Manager::bind(sc::TypeBinder<Menu_Manager>&) {}
// placeholder: the flow engineer replaces this file
