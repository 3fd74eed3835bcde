// The wire face of an object: it reads itself from a packet and writes itself into one.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_PacketRcv;
struct I_PacketSnd;

struct I_Serializable : public I_Unknown {
    virtual void From(I_PacketRcv* packet, bool flag = false) = 0;
    virtual void To(I_PacketSnd* packet, bool flag = false) const = 0;
};

}  // namespace brik
