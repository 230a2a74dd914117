/*
 * Pairs each thread mutation with the one that undoes it.
 */
#include "model/MailEnumerations.h"

namespace kestrevale {

ThreadMutationOperation inverse(ThreadMutationOperation operation)
{
    using Op = ThreadMutationOperation;
    switch (operation) {
    case Op::archive:
        return Op::unarchive;
    case Op::unarchive:
        return Op::archive;
    case Op::trash:
        return Op::untrash;
    case Op::untrash:
        return Op::trash;
    case Op::markUnread:
        return Op::markRead;
    case Op::markRead:
        return Op::markUnread;
    case Op::star:
        return Op::unstar;
    case Op::unstar:
        return Op::star;
    case Op::markSpam:
        return Op::unspam;
    case Op::unspam:
        return Op::markSpam;
    }
    // Reached only for a value outside the ten enumerators, such as one cast from an integer,
    // which comes back unchanged.
    return operation;
}

} // namespace kestrevale
