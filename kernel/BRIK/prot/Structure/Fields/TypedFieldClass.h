// The interface table entries every field class answers, for classes that add faces of their own.
#pragma once

#include "Structure/Fields/Field_Imp.h"

#define BRIK_FIELD_BASE_INTERFACES()                              \
    BRIK_INTERFACE(I_Field, ::brik::iid::I_Field)                 \
    BRIK_INTERFACE(I_FieldEx, ::brik::iid::I_FieldEx)             \
    BRIK_INTERFACE(I_Consumer, ::brik::iid::I_Consumer)           \
    BRIK_INTERFACE(I_Encryptable, ::brik::iid::I_Encryptable)     \
    BRIK_INTERFACE(I_EncryptableEx, ::brik::iid::I_EncryptableEx) \
    BRIK_INTERFACE(I_ForeignPlugin, ::brik::iid::I_ForeignPlugin) \
    BRIK_INTERFACE(I_SchemaStorable, ::brik::iid::I_SchemaStorable)

// A field class answering one more face.
#define BRIK_FIELD_CLASS_WITH(Class, Face, id) \
    BRIK_REFCOUNTED()                          \
    BRIK_INTERFACE_TABLE_BEGIN(Class)          \
    BRIK_FIELD_BASE_INTERFACES()               \
    BRIK_INTERFACE(Face, id)                   \
    BRIK_INTERFACE_TABLE_END()
