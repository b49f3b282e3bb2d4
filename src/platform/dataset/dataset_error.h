#pragma once
#include <stdexcept>
#include <string>

namespace morvane::dataset {

// Any failure of the record engine: a file it cannot read or write, an
// operation that does not fit the current state, an unknown field.
class DatasetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A typed value that the field cannot take (not a number for a number field);
// the record stays in edit mode so that the user can correct it.
class FieldValueError : public DatasetError {
public:
    using DatasetError::DatasetError;
};

}  // namespace morvane::dataset
