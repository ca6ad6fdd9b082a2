#pragma once

// A module sheet with one field of every kind the quick search knows, over the table t_qs.

#include "TMdSheet.h"

#include <memory>

inline std::unique_ptr<TMdSheet> QuickSearchSheet()
{
    auto sheet = std::make_unique<TMdSheet>("{QS}", "t_qs", "查询测试", QString());
    auto field = [&](const char *name, const char *caption, int dataType) {
        return sheet->AddMstField(QString::fromLatin1(name), QString::fromUtf8(caption), 0, dataType, 50,
                                  QString());
    };
    auto timed = [&](const char *name, const char *caption, const char *timeType) {
        QDomElement e = field(name, caption, 11);
        if (timeType)
            e.setAttribute("TimeType", QString::fromUtf8(timeType));
    };
    field("Name", "名称", 1);
    field("CODE", "编号", 1); // the code field, not the first one and not spelt "Code"
    field("Remark", "备注", 16);
    QDomElement grade = field("Grade", "等级", 1);
    grade.setAttribute("InputType", QStringLiteral("选项"));
    grade.setAttribute("DropDownItems", QStringLiteral("甲\n乙"));
    field("Qty", "数量", 3);
    field("Price", "单价", 6);
    field("Amount", "金额", 7);
    field("Closed", "结案", 5);
    timed("StartTime", "开始时间", "时间");
    timed("BillDate", "单据日期", "日期");
    timed("NextDate", "下次日期", nullptr); // no TimeType: a date
    timed("CreateDate", "创建时间", "日期/时间");
    timed("Birthday", "生日", "纪念日类型");
    field("PunchTime", "打卡时间", 10); // a kind without operators
    field("Secret", "隐藏", 1).setAttribute("FtVisible", 0);
    sheet->AddRltField("{CUS}", "t_customer", QStringLiteral("客户"), "CustomerID", QStringLiteral("客户"),
                       "CustomerID", "CustomerIDValues", 0, QString());
    return sheet;
}
