#pragma once

#include "mhExport.h"

#include <QList>
#include <QString>
#include <memory>

class IDBExec;

// The rows one level of the area lists shows in its editor (0 areas, 1 provinces, 2 the cities of one
// province), with what changed since they were read. Deletions reach the database at once; names, parents
// and new rows when Save runs, all in one transaction.
class MH_EXPORT TAreaEditRows
{
public:
    enum TRowState { rsUnchanged, rsModified, rsInserted };
    struct TRow {
        QString ID;
        QString Name;
        QString ParentID;
        QString ParentName;
        TRowState State = rsUnchanged;
    };
    struct TChoice {
        QString ID;
        QString Name;
    };

    TAreaEditRows(std::shared_ptr<IDBExec> exec, int kind, const QString &provinceId,
                  const QString &provinceName);

    int Kind() const { return m_kind; }
    // Reads the rows and the parents a row may get (areas for provinces, every province for cities).
    void Load();
    const QList<TRow> &Rows() const { return m_rows; }
    const QList<TChoice> &ParentChoices() const { return m_parents; }
    bool Changed() const { return m_changed; }

    // A new row; a city belongs to the edited province from the start.
    int Add(const QString &name);
    void Rename(int row, const QString &name);
    void SetParent(int row, const QString &parentId);
    // Deletes the row in the database now (its children stay); true when a row was deleted there.
    bool Delete(int row);
    // Cities only: exchanges the names (and parents) of the row and its neighbour; false at the ends.
    bool MoveUp(int row);
    bool MoveDown(int row);
    // Writes every modified and new row in one transaction; raises with the database's error, so nothing
    // is half saved.
    void Save();

private:
    bool swap(int row, int other);
    void markModified(int row);
    QString table() const;
    QString nameField() const;
    QString parentField() const;

    std::shared_ptr<IDBExec> m_exec;
    const int m_kind;
    const QString m_provinceId;
    const QString m_provinceName;
    QList<TRow> m_rows;
    QList<TChoice> m_parents;
    bool m_changed = false;
};
