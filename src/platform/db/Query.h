// Datasets over a TZConnection: a query's SQL text, its rows held in memory once opened,
// and a cursor over them. The data-aware controls grow this into the full dataset model.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/components/Component.h"
#include "platform/db/Connection.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"

namespace orv {

ORV_DECLARE_EXCEPTION(EDatabaseError, Exception);

enum class TFieldType { ftString, ftInteger, ftFloat, ftDateTime, ftDate, ftBlob };

class TDataSet;

class TField {
 public:
  TField(TDataSet& dataSet, std::string name, TFieldType type, int index)
      : FDataSet(dataSet), FFieldName(std::move(name)), FDataType(type), FIndex(index) {}

  const std::string& FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  bool IsNull() const;
  // Dates and times render as DateTimeToStr; NULL as the empty text.
  std::string AsString() const;
  TDateTime AsDateTime() const;

 private:
  const std::optional<std::string>& Cell() const;

  TDataSet& FDataSet;
  std::string FFieldName;
  TFieldType FDataType;
  int FIndex;
};

class TDataSet : public TComponent {
  ORV_CLASS(TDataSet)
  explicit TDataSet(TComponent* owner) : TComponent(owner) {}
  ~TDataSet() override;

  bool Active() const { return FActive; }
  void Open();
  void Close();
  void First();
  void Next();
  bool Eof() const { return FRecNo >= static_cast<int>(FRows.size()); }
  bool IsEmpty() const { return FRows.empty(); }
  int RecordCount() const { return static_cast<int>(FRows.size()); }
  int RecNo() const { return FRecNo + 1; }

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  TField& Fields(int index) const { return *FFields.at(static_cast<std::size_t>(index)); }
  TField* FindField(std::string_view name) const;
  TField& FieldByName(std::string_view name) const;  // raises "Field '<name>' not found"

 protected:
  using Row = std::vector<std::optional<std::string>>;
  struct Result {
    std::vector<std::pair<std::string, TFieldType>> Columns;
    std::vector<Row> Rows;
  };
  // Fetches the rows; called by Open().
  virtual Result OpenCursor() = 0;

 private:
  friend class TField;
  bool FActive = false;
  int FRecNo = 0;
  std::vector<std::unique_ptr<TField>> FFields;
  std::vector<Row> FRows;
};

// A query on a connection: SQL lines, Open for rows, ExecSQL for statements.
class TZAbstractQuery : public TDataSet {
  ORV_CLASS(TZAbstractQuery)
  explicit TZAbstractQuery(TComponent* owner) : TDataSet(owner) {}

  TZConnection* Connection = nullptr;  // not owned; cleared when the connection is freed
  // Sets Connection and asks to hear when that connection is freed.
  void SetConnection(TZConnection* connection);
  TStrings SQL;

  void Notification(TComponent* component, TOperation operation) override;

  void ExecSQL();
  unsigned long long RowsAffected() const { return FRowsAffected; }

 protected:
  Result OpenCursor() override;

 private:
  TZConnection& RequireConnection() const;
  unsigned long long FRowsAffected = 0;
};

class TZQuery : public TZAbstractQuery {
  ORV_CLASS(TZQuery)
  using TZAbstractQuery::TZAbstractQuery;
};

class TZReadOnlyQuery : public TZAbstractQuery {
  ORV_CLASS(TZReadOnlyQuery)
  using TZAbstractQuery::TZAbstractQuery;
};

}  // namespace orv
