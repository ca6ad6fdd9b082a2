#pragma once

// The window messages between the main window and its module pages; the numbers are fixed.
enum TPageMessage {
    THREAD_EXCEPTION = 1027,
    WM_FRM_CLOSE = 1126,
    WM_FRM_LOOKKIND = 1127,
    WM_PAGE_ACTION_STATE = 1128,
    WM_PAGE_QUERY_STATE = 1132,
    WM_PAGE_NEW = 1134,
    WM_PAGE_EDIT = 1135,
    WM_PAGE_DELETE = 1136,
    WM_PAGE_REFRESH = 1138,
    WM_PAGE_ADVQUERY = 1141,
    WM_PAGE_CUSTOMSEARCH = 1142,
    WM_PAGE_SORT = 1143,
    WM_PAGE_GROUP = 1144,
    WM_MAIN_HIDE = 1146,
    WM_MAIN_SHOW = 1147,
    WM_OPEN_MODULE = 1148,
    WM_PAGE_ACTIVATED = 1154,
    WM_NAV_SELECT = 1174,
};
