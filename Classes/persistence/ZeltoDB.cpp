/*
 * Keeps a running point total under the single key "UserXP"; adding reads the stored value,
 * starting from 0, and writes back the sum.
 */
#include "Classes/persistence/ZeltoDB.h"

#include "Classes/persistence/ZeltoUserData.h"

void ZeltoDB::addUserXP(int amount) { ZeltoUserData::SaveIntData("UserXP", getUserXP() + amount); }
void ZeltoDB::setUserXP(int value) { ZeltoUserData::SaveIntData("UserXP", value); }
int ZeltoDB::getUserXP() { return ZeltoUserData::LoadIntData("UserXP", 0); }
std::string ZeltoDB::getUserXPStr() { return std::to_string(getUserXP()); }
