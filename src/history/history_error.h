#pragma once

#include "base/error.h"

namespace kavio::history {

// The history store cannot do what was asked; the message says what and why.
class EHistoryError : public EKavioError {
public:
    using EKavioError::EKavioError;
};

// The store's file is damaged, or is no store at all.
class EHistoryDamaged : public EHistoryError {
public:
    using EHistoryError::EHistoryError;
};

}  // namespace kavio::history
