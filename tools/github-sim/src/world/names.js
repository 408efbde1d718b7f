'use strict';
// Word lists for people, repositories and item titles. Plain data, so the world reads as a
// plausible engineering organisation.

const FIRST = [
  'Mara', 'Jonas', 'Priya', 'Tomás', 'Aiko', 'Femi', 'Lena', 'Ravi', 'Sofia', 'Dmitri', 'Chloé',
  'Kwame', 'Ines', 'Oskar', 'Mei', 'Hugo', 'Amara', 'Niko', 'Zara', 'Ben', 'Yuki', 'Leila', 'Sven',
  'Ana', 'Marek', 'Elif', 'Theo', 'Nadia', 'Omar', 'Greta', 'Paulo', 'Hana', 'Idris', 'Julia',
  'Kai', 'Lucía', 'Mateo', 'Noor', 'Olga', 'Pavel', 'Rosa', 'Sami', 'Tara', 'Ugo', 'Vera', 'Wen',
  'Xavier', 'Yara', 'Zeno', 'Alba',
];
const LAST = [
  'Lindqvist', 'Becker', 'Raman', 'Alves', 'Tanaka', 'Adeyemi', 'Novak', 'Iyer', 'Rossi', 'Volkov',
  'Martin', 'Mensah', 'Costa', 'Berg', 'Chen', 'Dubois', 'Okafor', 'Virtanen', 'Haddad', 'Walsh',
  'Sato', 'Karimi', 'Nilsen', 'Silva', 'Kowalski', 'Yilmaz', 'Fischer', 'Petrova', 'Farouk',
  'Lund', 'Mendes', 'Kim', 'Bello', 'Wagner', 'Moreau', 'García', 'Romero', 'Aziz', 'Ivanova',
  'Horak', 'Santos', 'Laine', 'Kapoor', 'Conti', 'Weber', 'Zhou', 'Navarro', 'Abebe', 'Russo',
  'Ahn',
];
const COMPANY_LOCATIONS = ['Oslo', 'Berlin', 'Lisbon', 'London', 'Bangalore', 'Toronto', 'Nairobi', 'Tokyo', 'Madrid', 'Stockholm'];

const DEMO_REPOS = [
  { name: 'api', description: 'Public and internal HTTP APIs', weight: 6, language: 'Go' },
  { name: 'web', description: 'The customer web application', weight: 6, language: 'TypeScript' },
  { name: 'mobile', description: 'iOS and Android apps', weight: 4, language: 'Kotlin' },
  { name: 'infra', description: 'Terraform, Helm charts and deploy tooling', weight: 3, language: 'HCL' },
  { name: 'data-pipeline', description: 'Event ingestion and the warehouse jobs', weight: 3, language: 'Python' },
  { name: 'design-system', description: 'Shared UI components and tokens', weight: 2, language: 'TypeScript' },
  { name: 'docs', description: 'Product and developer documentation', weight: 2, language: 'MDX' },
  { name: 'legacy-portal', description: 'The old customer portal (read-only)', weight: 1, language: 'PHP', archived: true },
];

const REPO_WORDS_A = ['billing', 'search', 'auth', 'catalog', 'orders', 'payments', 'notify', 'media', 'reports', 'sync', 'ledger', 'gateway', 'profile', 'inventory', 'pricing', 'routing', 'metrics', 'audit', 'export', 'import'];
const REPO_WORDS_B = ['service', 'worker', 'web', 'api', 'sdk', 'cli', 'jobs', 'ui', 'core', 'proxy'];

const TEAM_NAMES = ['Platform', 'Web', 'Mobile', 'Data', 'Infrastructure', 'Payments', 'Growth', 'Search', 'Security', 'Developer Experience', 'Billing', 'Core Services', 'Identity', 'Insights', 'Reliability', 'Integrations', 'Design Systems', 'Quality', 'Checkout', 'Onboarding'];

const VERBS = ['Fix', 'Add', 'Remove', 'Refactor', 'Speed up', 'Document', 'Migrate', 'Harden', 'Simplify', 'Support', 'Clean up', 'Rework', 'Split', 'Cache', 'Validate'];
const NOUNS = ['login flow', 'invoice export', 'search ranking', 'rate limiter', 'retry logic', 'settings page', 'webhook delivery', 'CSV import', 'session timeout', 'dark mode', 'onboarding checklist', 'audit log', 'billing emails', 'image uploads', 'feature flags', 'error pages', 'pagination', 'date pickers', 'push notifications', 'health checks', 'database indexes', 'build cache', 'deploy pipeline', 'API tokens', 'team permissions', 'report filters', 'timezone handling', 'password reset', 'cookie banner', 'usage metrics'];
const BUG_PHRASES = ['crashes when', 'is slow when', 'shows the wrong total when', 'fails silently when', 'times out when', 'loses input when', 'double-submits when'];
const BUG_CONTEXTS = ['the list is empty', 'a user has no avatar', 'the network drops', 'two tabs are open', 'the locale is Japanese', 'a filter is applied', 'the token expires', 'the file is larger than 10 MB'];
const EPIC_THEMES = ['Self-serve onboarding', 'Usage-based billing', 'Search v2', 'Offline mode', 'SOC 2 readiness', 'New design language', 'Multi-region deploys', 'Public API v3', 'Data retention controls', 'Mobile performance'];

const LABELS = [
  { name: 'bug', color: 'd73a4a', description: "Something isn't working" },
  { name: 'enhancement', color: 'a2eeef', description: 'New feature or request' },
  { name: 'documentation', color: '0075ca', description: 'Improvements or additions to documentation' },
  { name: 'good first issue', color: '7057ff', description: 'Good for newcomers' },
  { name: 'priority: high', color: 'b60205', description: 'Needs attention this week' },
  { name: 'priority: low', color: 'c2e0c6', description: 'Whenever there is time' },
  { name: 'tech debt', color: 'fbca04', description: 'Work that keeps the code healthy' },
  { name: 'customer', color: '5319e7', description: 'Raised by a customer' },
  { name: 'security', color: 'ee0701', description: 'Security related' },
  { name: 'dependencies', color: '0366d6', description: 'Pull requests that update a dependency file' },
];

const COMMENTS = [
  'I can reproduce this on main.', 'Looks good to me.', 'Could we add a test for the empty case?',
  'This is blocking the release, bumping priority.', 'I have a fix in progress.',
  'Should we split this into two pieces?', 'Nice catch, thanks!', 'Can you rebase on main?',
  'The numbers look much better after this change.', 'Let us pair on this tomorrow.',
  'Closing in favour of the newer issue.', 'Customer confirmed the fix works.',
];

module.exports = {
  FIRST, LAST, COMPANY_LOCATIONS, DEMO_REPOS, REPO_WORDS_A, REPO_WORDS_B, TEAM_NAMES, VERBS, NOUNS,
  BUG_PHRASES, BUG_CONTEXTS, EPIC_THEMES, LABELS, COMMENTS,
};
