#pragma once

#include "issues/ItemSelections.h"

#include <functional>

class QWidget;

//! What shows one pull request by reference: the content of its own window (`isEmbedded` false, no
//! parent) or the page of a page stack (`isEmbedded` true). Provided through the shell by the
//! pull-request feature; the application's window group asks it for a window's content.
struct PullRequestViews
{
    std::function<QWidget *(const PullRequestReference &reference, bool isEmbedded, QWidget *parent)> make;
};
