#include "platform/db/Query.h"

#include <mysql.h>

#include "platform/rtti/Published.h"
#include "platform/text/Text.h"

namespace orv {

ORV_PUBLISHED(TDataSet, TComponent) {}

ORV_PUBLISHED(TZAbstractQuery, TDataSet) {
  c.Prop<&TZAbstractQuery::Connection, &TZAbstractQuery::SetConnection>("Connection");
  c.Prop<&TZAbstractQuery::SQL>("SQL");
}

ORV_PUBLISHED(TZQuery, TZAbstractQuery) {}
ORV_PUBLISHED(TZReadOnlyQuery, TZAbstractQuery) {}

void TZAbstractQuery::SetConnection(TZConnection* connection) {
  if (connection == Connection) return;
  if (Connection) RemoveFreeNotification(Connection);
  Connection = connection;
  if (Connection) FreeNotification(Connection);
}

void TZAbstractQuery::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation == TOperation::opRemove && component == Connection) Connection = nullptr;
}
namespace {

TFieldType TypeOf(const MYSQL_FIELD& f) {
  switch (f.type) {
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_INT24: case MYSQL_TYPE_YEAR:
      return TFieldType::ftInteger;
    case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE: case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL:
      return TFieldType::ftFloat;
    case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_TIMESTAMP:
      return TFieldType::ftDateTime;
    case MYSQL_TYPE_DATE:
      return TFieldType::ftDate;
    case MYSQL_TYPE_BLOB: case MYSQL_TYPE_TINY_BLOB: case MYSQL_TYPE_MEDIUM_BLOB: case MYSQL_TYPE_LONG_BLOB:
      return f.charsetnr == 63 ? TFieldType::ftBlob : TFieldType::ftString;  // 63: binary
    default:
      return TFieldType::ftString;
  }
}

}  // namespace

const std::optional<std::string>& TField::Cell() const {
  static const std::optional<std::string> kNoRecord;
  if (!FDataSet.FActive) throw EDatabaseError("Field '" + FFieldName + "': dataset is not open");
  if (FDataSet.Eof()) return kNoRecord;  // an empty dataset reads as empty values
  return FDataSet.FRows[static_cast<std::size_t>(FDataSet.FRecNo)][static_cast<std::size_t>(FIndex)];
}

bool TField::IsNull() const { return !Cell().has_value(); }

std::string TField::AsString() const {
  const auto& cell = Cell();
  if (!cell) return {};
  if (FDataType == TFieldType::ftDateTime || FDataType == TFieldType::ftDate) return DateTimeToStr(AsDateTime());
  return *cell;
}

TDateTime TField::AsDateTime() const {
  const auto& cell = Cell();
  if (!cell) return 0;
  return SqlTextToDateTime(*cell);
}

TDataSet::~TDataSet() = default;

void TDataSet::Open() {
  if (FActive) return;
  Result result = OpenCursor();
  FFields.clear();
  for (std::size_t i = 0; i < result.Columns.size(); ++i)
    FFields.push_back(std::make_unique<TField>(*this, result.Columns[i].first, result.Columns[i].second, static_cast<int>(i)));
  FRows = std::move(result.Rows);
  FRecNo = 0;
  FActive = true;
}

void TDataSet::Close() {
  FActive = false;
  FRows.clear();
  FFields.clear();
  FRecNo = 0;
}

void TDataSet::First() { FRecNo = 0; }

void TDataSet::Next() {
  if (!Eof()) ++FRecNo;
}

TField* TDataSet::FindField(std::string_view name) const {
  for (const auto& f : FFields)
    if (SameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
  if (TField* f = FindField(name)) return *f;
  throw EDatabaseError("Field '" + std::string(name) + "' not found");
}

TZConnection& TZAbstractQuery::RequireConnection() const {
  if (!Connection) throw EDatabaseError("Property Connection not set");
  if (!Connection->Connected()) throw EZSQLException("SQL Error: not connected");
  return *Connection;
}

void TZAbstractQuery::ExecSQL() {
  FRowsAffected = RequireConnection().ExecuteDirect(SQL.Text());
}

TDataSet::Result TZAbstractQuery::OpenCursor() {
  TZConnection& conn = RequireConnection();
  const std::string sql = SQL.Text();
  MYSQL* h = conn.Handle();
  if (mysql_real_query(h, sql.data(), sql.size()) != 0) conn.RaiseLastError();
  MYSQL_RES* res = mysql_store_result(h);
  if (!res) {
    if (mysql_field_count(h) != 0) conn.RaiseLastError();
    throw EDatabaseError("Can not open a Resultset");
  }
  Result result;
  const unsigned n = mysql_num_fields(res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(res);
  for (unsigned i = 0; i < n; ++i) result.Columns.emplace_back(fields[i].name, TypeOf(fields[i]));
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long* lengths = mysql_fetch_lengths(res);
    Row r(n);
    for (unsigned i = 0; i < n; ++i)
      if (row[i]) r[i] = std::string(row[i], lengths[i]);
    result.Rows.push_back(std::move(r));
  }
  mysql_free_result(res);
  return result;
}

}  // namespace orv
