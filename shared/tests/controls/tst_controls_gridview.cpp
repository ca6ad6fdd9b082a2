#include "TmhGridView.h"
#include "mhDataSetModel.h"

#include <QHeaderView>
#include <gtest/gtest.h>

namespace
{

class GridView : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *f : {"ID", "Name", "Qty", "Remark"})
            ds.AddFieldDef(QString::fromLatin1(f), ftString, 20);
        ds.CreateDataSet();
        view.SetDataModel(&model);
    }

    TmhGridColumn *add(const char *field, const char *caption)
    {
        TmhGridColumn *c = view.CreateColumn();
        c->SetFieldName(QString::fromLatin1(field));
        c->SetCaption(QString::fromUtf8(caption));
        return c;
    }

    // Captions of the shown sections, left to right.
    QStringList shown() const
    {
        QStringList out;
        const QHeaderView *h = view.horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (!h->isSectionHidden(logical))
                out << model.headerData(logical, Qt::Horizontal).toString();
        }
        return out;
    }

    TClientDataSet ds;
    TDataSetModel model{&ds};
    TmhGridView view;
};

TEST_F(GridView, ShowsOnlyItsColumnsInTheirOrderWithTheirCaptions)
{
    add("Qty", "数量");
    add("name", "名称");
    add("Missing", "无");
    EXPECT_EQ(shown(), (QStringList{"数量", "名称"}));
    view.Column(0)->SetVisible(false);
    view.Column(1)->SetCaption("客户名称");
    EXPECT_EQ(shown(), (QStringList{"客户名称"}));
}

TEST_F(GridView, SettingTheSameModelAgainKeepsTheViewFollowingIt)
{
    add("Name", "名称");
    view.SetDataModel(&model);
    ds.AppendRecord({"1", "茶", "2", ""});
    EXPECT_EQ(view.model()->rowCount(), 1);
    EXPECT_EQ(view.verticalHeader()->count(), 1) << "the view heard of the new row";
    EXPECT_EQ(shown(), (QStringList{"名称"}));
}

TEST_F(GridView, ColumnsSurviveANewFieldListAndChangesWaitForEndUpdate)
{
    add("Remark", "备注")->SetWidth(150);
    view.BeginUpdate();
    view.Column(0)->SetCaption("说明");
    EXPECT_EQ(shown(), (QStringList{"备注"}));
    view.EndUpdate();
    EXPECT_EQ(shown(), (QStringList{"说明"}));

    TClientDataSet other;
    other.AddFieldDef("Remark", ftString, 20);
    other.AddFieldDef("ID", ftString, 20);
    other.CreateDataSet();
    ds.SetData(other.Data());
    EXPECT_EQ(shown(), (QStringList{"说明"}));
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 150);
    EXPECT_EQ(view.FindColumnByFieldName("REMARK"), view.Column(0));
    EXPECT_EQ(view.FindColumnByFieldName("ID"), nullptr);
}

} // namespace
