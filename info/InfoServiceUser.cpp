#include "info/InfoServiceUser.h"

int InfoServiceUser::IsClassNotCovered(int32_t infoClass) const
{
    if (!loggedIn)
        return 1;
    const auto it = classTable.find(infoClass);
    return it != classTable.end() && it->second != 0 ? 0 : 1;
}

InfoServiceUser& GetInfoServiceUser()
{
    static InfoServiceUser user;
    return user;
}
