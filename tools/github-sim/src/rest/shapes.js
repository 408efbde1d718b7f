'use strict';
// The objects GitHub's REST answers are built of, with every field GitHub's description marks as
// required: a user, a repository (minimal and full), a label and the link blocks. Routes build
// their answers from these so that a field GitHub always sends is never missing.

const { iso } = require('../time');

function bases(ctx) {
  return { api: ctx.api.replace(/\/$/, ''), web: ctx.web.replace(/\/$/, '') };
}

// GitHub's simple user, for a user, a bot or an organisation (`type` says which).
function simpleUser(ctx, actor) {
  if (!actor) return null;
  const { api, web } = bases(ctx);
  const login = actor.login;
  const type = actor.__typename === 'Bot' ? 'Bot' : actor.__typename === 'Organization' ? 'Organization' : 'User';
  const path = type === 'Bot' ? `${login}[bot]` : login;
  return {
    login: type === 'Bot' ? `${login}[bot]` : login,
    id: actor.databaseId || 0,
    node_id: actor.id || '',
    avatar_url: `${web}/avatars/u/${actor.databaseId || 0}?v=4`,
    gravatar_id: '',
    url: `${api}/users/${path}`,
    html_url: type === 'Bot' ? `${web}/apps/${login}` : `${web}/${login}`,
    followers_url: `${api}/users/${path}/followers`,
    following_url: `${api}/users/${path}/following{/other_user}`,
    gists_url: `${api}/users/${path}/gists{/gist_id}`,
    starred_url: `${api}/users/${path}/starred{/owner}{/repo}`,
    subscriptions_url: `${api}/users/${path}/subscriptions`,
    organizations_url: `${api}/users/${path}/orgs`,
    repos_url: `${api}/users/${path}/repos`,
    events_url: `${api}/users/${path}/events{/privacy}`,
    received_events_url: `${api}/users/${path}/received_events`,
    type,
    user_view_type: 'public',
    site_admin: false,
  };
}

// The repository fields every repository shape carries: its names, owner and address templates.
function repositoryCore(ctx, repo) {
  const { api, web } = bases(ctx);
  const r = `${api}/repos/${repo.nameWithOwner}`;
  return {
    id: repo.databaseId, node_id: repo.id, name: repo.name, full_name: repo.nameWithOwner,
    private: !!repo.isPrivate, owner: simpleUser(ctx, repo.owner), html_url: `${web}/${repo.nameWithOwner}`,
    description: repo.description === undefined ? null : repo.description, fork: false, url: r,
    archive_url: `${r}/{archive_format}{/ref}`, assignees_url: `${r}/assignees{/user}`, blobs_url: `${r}/git/blobs{/sha}`,
    branches_url: `${r}/branches{/branch}`, collaborators_url: `${r}/collaborators{/collaborator}`,
    comments_url: `${r}/comments{/number}`, commits_url: `${r}/commits{/sha}`, compare_url: `${r}/compare/{base}...{head}`,
    contents_url: `${r}/contents/{+path}`, contributors_url: `${r}/contributors`, deployments_url: `${r}/deployments`,
    downloads_url: `${r}/downloads`, events_url: `${r}/events`, forks_url: `${r}/forks`,
    git_commits_url: `${r}/git/commits{/sha}`, git_refs_url: `${r}/git/refs{/sha}`, git_tags_url: `${r}/git/tags{/sha}`,
    git_url: `${web.replace(/^https?:/, 'git:')}/${repo.nameWithOwner}.git`,
    hooks_url: `${r}/hooks`, issue_comment_url: `${r}/issues/comments{/number}`, issue_events_url: `${r}/issues/events{/number}`,
    issues_url: `${r}/issues{/number}`, keys_url: `${r}/keys{/key_id}`, labels_url: `${r}/labels{/name}`,
    languages_url: `${r}/languages`, merges_url: `${r}/merges`, milestones_url: `${r}/milestones{/number}`,
    notifications_url: `${r}/notifications{?since,all,participating}`, pulls_url: `${r}/pulls{/number}`,
    releases_url: `${r}/releases{/id}`, ssh_url: `git@${web.replace(/^https?:\/\//, '').replace(/[:/].*$/, '')}:${repo.nameWithOwner}.git`,
    stargazers_url: `${r}/stargazers`, statuses_url: `${r}/statuses/{sha}`, subscribers_url: `${r}/subscribers`,
    subscription_url: `${r}/subscription`, tags_url: `${r}/tags`, teams_url: `${r}/teams`, trees_url: `${r}/git/trees{/sha}`,
    clone_url: `${web}/${repo.nameWithOwner}.git`, mirror_url: null, svn_url: `${web}/${repo.nameWithOwner}`,
  };
}

// GitHub's repository (as in a pull request's head and base) and, with `full`, the full repository
// of a create or a get.
function repository(ctx, repo, { full = false } = {}) {
  const open = (repo.issues || []).filter((i) => i.state === 'OPEN').length;
  const at = (t) => (t ? iso(t) : null);
  const out = Object.assign(repositoryCore(ctx, repo), {
    homepage: null, language: repo.language || null, forks_count: 0, stargazers_count: 0, watchers_count: 0, size: 0,
    default_branch: repo.defaultBranch, open_issues_count: open, is_template: false, topics: [],
    has_issues: true, has_projects: true, has_wiki: false, has_pages: false, has_downloads: true, has_discussions: false,
    archived: !!repo.isArchived, disabled: false, visibility: repo.isPrivate ? 'private' : 'public',
    pushed_at: at(repo.pushedAt || repo.createdAt), created_at: at(repo.createdAt), updated_at: at(repo.updatedAt || repo.createdAt),
    permissions: { admin: true, maintain: true, push: true, triage: true, pull: true },
    allow_rebase_merge: true, allow_squash_merge: true, allow_merge_commit: true, allow_auto_merge: false,
    delete_branch_on_merge: false, allow_forking: true, web_commit_signoff_required: false,
    license: null, forks: 0, open_issues: open, watchers: 0,
  });
  if (full) {
    Object.assign(out, { network_count: 0, subscribers_count: 0 });
    if (repo.owner && repo.owner.__typename === 'Organization') out.organization = simpleUser(ctx, repo.owner);
  }
  return out;
}

function label(ctx, l, repo) {
  const { api } = bases(ctx);
  return {
    id: l.databaseId || 0, node_id: l.id, url: `${api}/repos/${repo.nameWithOwner}/labels/${encodeURIComponent(l.name)}`,
    name: l.name, description: l.description || null, color: l.color, default: false,
    // GitHub names these on every label of a pull request; no label here is ever archived.
    archived_at: null, archived_by: null,
  };
}

function link(href) {
  return { href };
}

// GitHub's Link header of a paged answer: the other pages of the same request, on the host it
// came to, with every other parameter kept; prev and first past the first page, next and last
// before the last. A request within one page gets none.
function pageLinks(ctx, count, perPage, page) {
  const last = Math.max(1, Math.ceil(count / perPage));
  if (last === 1 && page === 1) return {};
  const at = (n) => {
    const params = new URLSearchParams(ctx.query || {});
    params.set('page', String(n));
    return `<${ctx.api}${ctx.path.replace(/^\//, '')}?${params.toString()}>`;
  };
  const links = [];
  if (page > 1) links.push(`${at(Math.min(page - 1, last))}; rel="prev"`);
  if (page < last) links.push(`${at(page + 1)}; rel="next"`, `${at(last)}; rel="last"`);
  if (page > 1) links.push(`${at(1)}; rel="first"`);
  return links.length ? { Link: links.join(', ') } : {};
}

module.exports = { simpleUser, repository, minimalRepository: repositoryCore, label, link, bases, pageLinks };
