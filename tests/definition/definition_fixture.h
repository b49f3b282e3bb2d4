#pragma once
// Small databases for the definition tests, made with the creation code and
// filled through the record engine so that their rows are in the form a saved
// database has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definition/create_database.h"
#include "platform/dataset/dataset.h"
#include "support/test_files.h"

namespace morvane::definition::test_support {

inline std::string TemplateBytes(const char* name) {
    return test::ReadBytes(test::DataDir() + "/" + name);
}

// Creates base.par and base.xml; labels and types by field index.
inline CreateResult MakeDatabase(const std::string& base,
                                 const std::vector<std::pair<int, std::string>>& labels,
                                 const std::vector<int>& numberFields = {}) {
    NewDatabase request;
    request.installFolder = test::DataDir();
    request.basePath = base;
    for (const auto& [k, label] : labels) request.labels[k] = label;
    for (int k : numberFields) request.types[k] = storage::FieldType::Number;
    return CreateDatabase(request);
}

// Appends records given as {field index, text} pairs and saves the file.
inline void AddRecords(const std::string& xml,
                       const std::vector<std::vector<std::pair<int, std::string>>>& records) {
    dataset::Dataset data;
    data.LoadFromFile(xml);
    for (const auto& record : records) {
        data.Append();
        for (const auto& [k, text] : record) data.SetFieldText(k, text);
        data.Post();
    }
    data.SaveToFile(xml);
}

}  // namespace morvane::definition::test_support
