#include "db/erro.h"

ErroPendente& Err()
{
    static ErroPendente erro;
    return erro;
}
