'use strict';
// ProjectV2 boards: fields, options, iterations, views, items and their field values.

const { page, webUrl } = require('./util');
const { filterItems } = require('../../projectFilter');

function boardPath(b) {
  return `${b.owner.__typename === 'Organization' ? 'orgs' : 'users'}/${b.owner.login}/projects/${b.number}`;
}

// One field value of an item, in the shape of its ProjectV2ItemField*Value type.
function fieldValue(item, field, ctx) {
  const v = item.values.get(field.id);
  const c = item.content;
  const base = { item, field, createdAt: item.createdAt, updatedAt: v ? v.updatedAt : item.updatedAt, creator: item.creator, id: `PVTFV_${item.id.slice(5)}_${field.databaseId}` };
  switch (field.dataType) {
    case 'TITLE': return Object.assign(base, { __typename: 'ProjectV2ItemFieldTextValue', text: c.title });
    case 'ASSIGNEES': return c.assignees.length ? Object.assign(base, { __typename: 'ProjectV2ItemFieldUserValue', users: c.assignees }) : null;
    case 'LABELS': return c.labels.length ? Object.assign(base, { __typename: 'ProjectV2ItemFieldLabelValue', labels: c.labels }) : null;
    case 'REPOSITORY': return Object.assign(base, { __typename: 'ProjectV2ItemFieldRepositoryValue', repository: c.repo });
    case 'MILESTONE': return c.milestone ? Object.assign(base, { __typename: 'ProjectV2ItemFieldMilestoneValue', milestone: c.milestone }) : null;
    case 'LINKED_PULL_REQUESTS': {
      const prs = c.__typename === 'Issue' ? c.closedBy : [];
      return prs.length ? Object.assign(base, { __typename: 'ProjectV2ItemFieldPullRequestValue', pullRequests: prs }) : null;
    }
    case 'REVIEWERS': {
      const reviewers = c.__typename === 'PullRequest' ? c.reviewRequests.map((r) => (r.kind === 'Team' ? r.team : ctx.world.user(r.login))) : [];
      return reviewers.length ? Object.assign(base, { __typename: 'ProjectV2ItemFieldReviewerValue', reviewers }) : null;
    }
    case 'SINGLE_SELECT': {
      if (!v) return null;
      const opt = field.options.find((o) => o.id === v.optionId);
      return Object.assign(base, { __typename: 'ProjectV2ItemFieldSingleSelectValue', optionId: opt.id, name: opt.name, color: opt.color, description: opt.description, nameHTML: opt.name, descriptionHTML: '' });
    }
    case 'ITERATION': {
      if (!v) return null;
      const it = field.configuration.all.find((x) => x.id === v.iterationId);
      return Object.assign(base, { __typename: 'ProjectV2ItemFieldIterationValue', iterationId: it.id, title: it.title, titleHTML: it.title, startDate: it.startDate, duration: it.duration });
    }
    case 'NUMBER': return v ? Object.assign(base, { __typename: 'ProjectV2ItemFieldNumberValue', number: v.number }) : null;
    case 'DATE': return v ? Object.assign(base, { __typename: 'ProjectV2ItemFieldDateValue', date: v.date }) : null;
    case 'TEXT': return v ? Object.assign(base, { __typename: 'ProjectV2ItemFieldTextValue', text: v.text }) : null;
    default: return null;
  }
}

const fieldCommon = {
  createdAt: (f) => f.createdAt,
  updatedAt: (f) => f.updatedAt,
};

const valueCommon = {
  field: (v) => v.field,
  item: (v) => v.item,
};

module.exports = {
  ProjectV2: {
    url: (b, _, ctx) => webUrl(ctx, boardPath(b)),
    resourcePath: (b) => `/${boardPath(b)}`,
    closedAt: () => null,
    template: () => false,
    viewerCanUpdate: () => true,
    viewerCanClose: () => true,
    viewerCanReopen: () => true,
    fields: (b, args) => page(b.fields, args),
    field: (b, { name }) => b.fields.find((f) => f.name === name) || null,
    views: (b, args) => page(b.views, args),
    view: (b, { number }) => b.views.find((v) => v.number === number) || null,
    // GitHub filters the items by `query`, a view's filter text, before it pages them.
    items: (b, args, ctx) => page(filterItems(b, b.items, args.query, ctx.world.now, { viewer: ctx.viewerLogin }), args),
    repositories: (b, args) => page([...new Set(b.items.map((it) => it.content.repo))], args),
    teams: (b, args) => page([], args),
    fullDatabaseId: (b) => String(b.databaseId),
  },
  ProjectV2Field: fieldCommon,
  ProjectV2SingleSelectField: Object.assign({}, fieldCommon, {
    options: (f, args) => (args.names ? f.options.filter((o) => args.names.includes(o.name)) : f.options),
  }),
  ProjectV2SingleSelectFieldOption: { nameHTML: (o) => o.name, descriptionHTML: (o) => o.description },
  ProjectV2IterationField: fieldCommon,
  ProjectV2IterationFieldIteration: { titleHTML: (i) => i.title },
  ProjectV2View: {
    fields: (v, args) => page(v.fields.map((id) => v.project.fields.find((f) => f.id === id)), args),
    visibleFields: (v, args) => page(v.fields.map((id) => v.project.fields.find((f) => f.id === id)), args),
    groupByFields: (v, args) => page(v.groupBy.map((id) => v.project.fields.find((f) => f.id === id)), args),
    verticalGroupByFields: (v, args) => page(v.verticalGroupBy.map((id) => v.project.fields.find((f) => f.id === id)), args),
    sortByFields: (v, args) => page(v.sortBy.map((s) => ({ field: v.project.fields.find((f) => f.id === s.field), direction: s.direction })), args),
    groupBy: (v, args) => page(v.groupBy.map((id) => v.project.fields.find((f) => f.id === id)), args),
    verticalGroupBy: (v, args) => page(v.verticalGroupBy.map((id) => v.project.fields.find((f) => f.id === id)), args),
    sortBy: (v, args) => page(v.sortBy.map((s) => ({ field: v.project.fields.find((f) => f.id === s.field), direction: s.direction })), args),
    fullDatabaseId: (v) => String(v.databaseId),
  },
  ProjectV2Item: {
    fieldValues: (it, args, ctx) => page(it.project.fields.map((f) => fieldValue(it, f, ctx)).filter(Boolean), args),
    fieldValueByName: (it, { name }, ctx) => {
      const f = it.project.fields.find((x) => x.name === name);
      return f ? fieldValue(it, f, ctx) : null;
    },
    fullDatabaseId: (it) => String(it.databaseId),
  },
  ProjectV2ItemFieldTextValue: valueCommon,
  ProjectV2ItemFieldNumberValue: valueCommon,
  ProjectV2ItemFieldDateValue: valueCommon,
  ProjectV2ItemFieldSingleSelectValue: valueCommon,
  ProjectV2ItemFieldIterationValue: valueCommon,
  ProjectV2ItemFieldUserValue: { field: (v) => v.field, users: (v, args, ctx) => page(v.users, args, { map: (l) => ctx.world.user(l) }) },
  ProjectV2ItemFieldLabelValue: { field: (v) => v.field, labels: (v, args) => page(v.labels, args) },
  ProjectV2ItemFieldPullRequestValue: { field: (v) => v.field, pullRequests: (v, args) => page(v.pullRequests, args) },
  ProjectV2ItemFieldReviewerValue: { field: (v) => v.field, reviewers: (v, args) => page(v.reviewers, args) },
  ProjectV2ItemFieldRepositoryValue: { field: (v) => v.field },
  ProjectV2ItemFieldMilestoneValue: { field: (v) => v.field },
};
